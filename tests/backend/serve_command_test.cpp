// The qor-backend program itself: seed-demo, serve on a port it picks, stop on SIGTERM.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "shared/spawned_program.h"

namespace qor::backend::test {
namespace {

using qor::test::wait_for_exit;

// Path of the built program, fixed at build time through QOR_BINARY_DIR.
const std::string kProgram = QOR_BINARY_DIR "/backend/qor-backend";

// Runs the program with its standard output alone going to `output`, afresh.
pid_t spawn(std::vector<std::string> args, const std::string& output) {
    return qor::test::spawn_program(kProgram, std::move(args), {output});
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    // Gives an empty string for a file that does not exist yet, which the wait for the port file
    // relies on.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ServeCommandTest, SeedsServesOnAPickedPortAndStopsOnSigterm) {
    // A per-process directory under the temporary directory, so concurrent runs do not share
    // files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("qor-serve-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string db = (dir / "demo.db").string();
    const auto port_file = dir / "port";

    // seed-demo must finish with 0 before serve uses the database; its output names the demo
    // account.
    const pid_t seed = spawn({"seed-demo", "--db", db}, (dir / "seed.out").string());
    ASSERT_GT(seed, 0);
    ASSERT_EQ(wait_for_exit(seed, std::chrono::seconds(60)), 0);
    EXPECT_NE(read_file(dir / "seed.out").find("demo / demo123"), std::string::npos);

    // Port 0 makes the server pick a free port, which it writes to the port file.
    const pid_t server =
        spawn({"serve", "--db", db, "--listen", "127.0.0.1:0", "--deployment",
               QOR_SOURCE_DIR "/deploy/qor-deployment.ini", "--port-file", port_file.string()},
              (dir / "serve.out").string());
    ASSERT_GT(server, 0);
    // Waits at most 500 × 10 ms = 5 s for the port file to gain content.
    for (int i = 0; i < 500 && read_file(port_file).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // atoi gives 0 for empty or non-numeric content, which the next assertion catches.
    const int port = std::atoi(read_file(port_file).c_str());
    ASSERT_GT(port, 0);
    // Standard output is exactly one line naming the bound address and picked port.
    EXPECT_EQ(read_file(dir / "serve.out"),
              "listening on 127.0.0.1:" + std::to_string(port) + "\n");

    httplib::Client cli("127.0.0.1", port);
    // The _en page answers in English, so a good account's body starts with "Expires: ".
    const auto r = cli.Post("/sysadmin/useradmin/usercheckqor66_en.php",
                            httplib::Params{{"UserID", "demo"}, {"Upassword", "demo123"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body.rfind("Expires: ", 0), 0u) << r->body;

    // SIGTERM must end the server with exit code 0 within 10 s.
    kill(server, SIGTERM);
    EXPECT_EQ(wait_for_exit(server, std::chrono::seconds(10)), 0);
    std::filesystem::remove_all(dir);
}

// Each bad invocation exits with code 2: a listen address without a port, port 99999 beyond the
// 16-bit range, and a deployment file that does not exist.
TEST(ServeCommandTest, RefusesABadListenAddressOrDeploymentFile) {
    const auto out = std::filesystem::temp_directory_path() /
                     ("qor-serve-test-out-" + std::to_string(::getpid()));
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"serve", "--db", "/tmp/unused.db", "--listen", "127.0.0.1"},
             {"serve", "--db", "/tmp/unused.db", "--listen", "127.0.0.1:99999"},
             {"serve", "--db", "/tmp/unused.db", "--deployment", "/nonexistent/file.ini"}}) {
        const pid_t pid = spawn(args, out.string());
        ASSERT_GT(pid, 0);
        // args.back() names the failing case in the message.
        EXPECT_EQ(wait_for_exit(pid, std::chrono::seconds(10)), 2) << args.back();
    }
    std::filesystem::remove(out);
}

}  // namespace
}  // namespace qor::backend::test
