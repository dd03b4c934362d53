/*
 * Decides whether the host can dial L2TP. The checks run in order: xl2tpd must be executable, then
 * PPP counts as present if the device node or a loaded ppp_generic module exists, and only then
 * are the running kernel's module lists searched. The first failed check returns false, and the
 * first PPP check that succeeds returns true.
 */
#include "platform/linux/pppd/l2tp_availability.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

namespace qor::linux_impl {

namespace {
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A module file named in the kernel's lists, as modprobe would find it.
bool listed_module(const std::string& modules_dir, const std::string& name) {
    const std::string wanted = "/" + name + ".ko";
    for (const char* list : {"/modules.dep", "/modules.builtin"}) {
        std::ifstream in(modules_dir + list);
        for (std::string line; std::getline(in, line);) {
            const auto colon = line.find(':');
            const std::string file = line.substr(0, colon);
            // Compressed modules end in .ko.xz or .ko.zst.
            const auto at = file.rfind(wanted);
            // The text after the match must be empty or begin with '.', so ".../ppp_generic.ko"
            // and ".../ppp_generic.ko.zst" count but ".../ppp_generic.kox" does not. The leading
            // slash in `wanted` rejects longer names that end the same way.
            if (at != std::string::npos &&
                (at + wanted.size() == file.size() || file[at + wanted.size()] == '.')) {
                return true;
            }
        }
    }
    return false;
}

std::string running_modules_dir() {
    utsname u{};
    // When uname fails the result is empty, and host_dials_l2tp then returns false without reading
    // any list.
    return ::uname(&u) == 0 ? std::string("/lib/modules/") + u.release : std::string();
}
}  // namespace

bool host_dials_l2tp(const L2tpHostPaths& paths) {
    if (::access(paths.xl2tpd_program.c_str(), X_OK) != 0) {
        return false;
    }
    if (exists(paths.ppp_device) || exists(paths.loaded_modules_dir + "/ppp_generic")) {
        return true;
    }
    const std::string modules =
        paths.modules_dir.empty() ? running_modules_dir() : paths.modules_dir;
    return !modules.empty() && listed_module(modules, "ppp_generic");
}

}  // namespace qor::linux_impl
