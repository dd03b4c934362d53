/*
 * Checks host_dials_l2tp against a folder laid out like a host. L2TP dials only when the daemon is
 * present and executable and kernel PPP shows by one sign: the device node, a loaded module, a
 * module listed in modules.dep, or one listed in modules.builtin. Each case builds a fresh
 * FakeHost, writes only the files that case names, and compares the answer with the expected one.
 */
#include "platform/linux/pppd/l2tp_availability.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace qor::linux_impl {
namespace {

namespace fs = std::filesystem;

// A host in a folder: the daemon, the PPP device, the loaded modules and the module lists, each
// there or not as a case says.
struct FakeHost {
    testing::TempFolder root;
    // Brace-initialises L2tpHostPaths in its member order: daemon, PPP device, loaded-module
    // folder and module-list folder, all under the temporary root.
    L2tpHostPaths paths() const {
        return {root.file("sbin/xl2tpd"), root.file("dev/ppp"), root.file("sys/module"),
                root.file("modules")};
    }
    void put(const std::string& name, const std::string& content, fs::perms mode) const {
        // Makes the parent folders first, so a nested name such as sys/module/ppp_generic/refcnt
        // can be written in one call. The ofstream temporary closes at the end of its statement,
        // so the mode is set on a file that is already written.
        fs::create_directories(fs::path(root.file(name)).parent_path());
        std::ofstream(root.file(name)) << content;
        fs::permissions(root.file(name), mode);
    }
};

TEST(L2tpAvailabilityTest, NeedsTheDaemonAndKernelPpp) {
    const auto exec = fs::perms::owner_all;
    const auto plain = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* name;
        bool daemon;
        fs::perms daemon_mode;
        const char* host_file;  // a sign of kernel PPP, or nothing
        const char* content;
        bool dials;
    } cases[] = {
        {"device present", true, exec, "dev/ppp", "", true},
        {"module loaded", true, exec, "sys/module/ppp_generic/refcnt", "0", true},
        {"module loadable", true, exec, "modules/modules.dep",
         "kernel/drivers/net/ppp/ppp_generic.ko.xz: kernel/lib/crc-ccitt.ko.xz\n", true},
        {"built into the kernel", true, exec, "modules/modules.builtin",
         "kernel/drivers/net/ppp/ppp_generic.ko\n", true},
        {"only a module with a longer name", true, exec, "modules/modules.dep",
         "kernel/drivers/net/ppp/ppp_generic_extra.ko: \n", false},
        {"no kernel PPP", true, exec, nullptr, "", false},
        {"daemon not executable", true, plain, "dev/ppp", "", false},
        {"no daemon", false, exec, "dev/ppp", "", false},
    };
    for (const Case& c : cases) {
        // All cases share one test, so this labels any failure with the name of its case.
        SCOPED_TRACE(c.name);
        FakeHost host;
        if (c.daemon) {
            host.put("sbin/xl2tpd", "#!/bin/sh\n", c.daemon_mode);
        }
        if (c.host_file != nullptr) {
            // Kernel-PPP signs are always written as plain files, so among the files only the
            // daemon's mode varies between cases.
            host.put(c.host_file, c.content, plain);
        }
        EXPECT_EQ(c.dials, host_dials_l2tp(host.paths()));
    }
}

}  // namespace
}  // namespace qor::linux_impl
