// The back end shares only util/, wire/, the GBK codec and the SQLite layer with the client:
// neither its build nor the program it makes may reach the client's subsystems or its Linux
// library (curl, netlink, pppd).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shared/spawned_program.h"

namespace qor::backend::test {
namespace {

std::vector<std::string> link_closure() {
    std::vector<std::string> out;
    std::stringstream in(QOR_BACKEND_LINK_CLOSURE);
    for (std::string item; std::getline(in, item, ',');) {
        out.push_back(item);
    }
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(BackendLinkageTest, BuildLinksTheSharedLayersAndNoneOfTheClient) {
    const auto closure = link_closure();
    // The shared layers are found, so the walk over the build's targets did reach them ...
    for (const char* shared :
         {"qor_backend_lib", "qor_util", "qor_platform", "qor_wire", "qor_iconv", "qor_sqlite"}) {
        EXPECT_TRUE(contains(closure, shared))
            << shared << " missing from " << QOR_BACKEND_LINK_CLOSURE;
    }
    // ... and none of the client's own libraries is.
    for (const char* client : {"qor_core", "qor_linux", "qor_sim", "qor_qt", "qor_program_common",
                               "CURL::libcurl", "PkgConfig::MNL"}) {
        EXPECT_FALSE(contains(closure, client)) << client << " in " << QOR_BACKEND_LINK_CLOSURE;
    }
}

TEST(BackendLinkageTest, ProgramLoadsNeitherCurlNorNetlink) {
    const auto out =
        std::filesystem::temp_directory_path() / ("qor-backend-ldd-" + std::to_string(::getpid()));
    const pid_t ldd = qor::test::spawn_program(
        "/usr/bin/ldd", {QOR_BINARY_DIR "/backend/qor-backend"}, {out.string()});
    ASSERT_GT(ldd, 0);
    ASSERT_EQ(qor::test::wait_for_exit(ldd, std::chrono::seconds(60)), 0);
    std::ifstream in(out);
    const std::string libraries(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(out);
    // The back end's own SQLite shows that the list is the program's.
    EXPECT_NE(libraries.find("libsqlite3"), std::string::npos) << libraries;
    for (const char* client : {"libcurl", "libmnl"}) {
        EXPECT_EQ(libraries.find(client), std::string::npos) << client << " in:\n" << libraries;
    }
}

}  // namespace
}  // namespace qor::backend::test
