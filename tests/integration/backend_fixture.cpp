/*
 * Gives integration tests a live qor-backend. The constructor makes an empty temporary folder and
 * seeds a database there through the admin command. It then starts the server on an OS-chosen
 * loopback port and polls a port file until the number appears. Once the port is known it writes
 * and loads a client deployment whose hosts point at that port. A failure is kept in error_ and
 * leaves port_ at 0, so ready() stays false; the destructor stops the server and deletes the
 * folder.
 */
#include "backend_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "shared/spawned_program.h"

namespace qor::test {

namespace {

const std::string kProgram = QOR_BINARY_DIR "/backend/qor-backend";
const std::string kBaseDeployment = QOR_SOURCE_DIR "/deploy/qor-deployment.ini";

// A file that is missing or not yet written reads as an empty string, which the port poll takes to
// mean the number is not there yet.
std::string read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program with stdout and stderr going to `log`; -1 when it cannot start.
pid_t spawn_backend(std::vector<std::string> args, const std::filesystem::path& log) {
    return spawn_program(kProgram, std::move(args), {log, /*append=*/true, /*with_stderr=*/true});
}

// The pid and a process-wide counter keep folders apart across test processes and across fixtures
// in one process: pid 4321 gives qor-integration-4321-0, then qor-integration-4321-1. remove_all
// clears anything left under the same name by an earlier process with that pid.
std::filesystem::path fresh_folder() {
    static std::atomic<int> counter{0};
    auto folder =
        std::filesystem::temp_directory_path() /
        ("qor-integration-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

// folder_ is declared before database_, so it is built first and the database path can sit inside
// it.
BackendProcess::BackendProcess(int start_limit_ms)
    : folder_(fresh_folder()), database_((folder_ / "backend.db").string()) {
    start(start_limit_ms);
}

// The server is stopped before its folder goes, and the error_code form of remove_all keeps the
// destructor from throwing.
BackendProcess::~BackendProcess() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string BackendProcess::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

int BackendProcess::admin(std::vector<std::string> args) const {
    args.push_back("--db");
    args.push_back(database_);
    const pid_t pid = spawn_backend(std::move(args), folder_ / "admin.log");
    return pid < 0 ? -1 : wait_for_exit(pid, std::chrono::seconds(30));
}

void BackendProcess::start(int start_limit_ms) {
    // Seeding must finish before serving. On failure pid_ stays -1 and port_ stays 0, so ready()
    // is false and the destructor's stop() does nothing.
    if (admin({"seed-demo"}) != 0) {
        error_ = "seed-demo failed: " + read_whole(folder_ / "admin.log");
        return;
    }
    const auto port_file = folder_ / "port";
    // Listening on port 0 lets the OS pick a free port, and the server reports it through the port
    // file.
    pid_ = spawn_backend({"serve", "--db", database_, "--listen", "127.0.0.1:0", "--deployment",
                          kBaseDeployment, "--port-file", port_file.string(), "--threads", "4"},
                         folder_ / "serve.log");
    if (pid_ < 0) {
        error_ = "cannot start " + kProgram;
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(start_limit_ms);
    while (port_ <= 0) {
        // The port file is renamed into place whole, so any text seen is the full number.
        const std::string number = read_whole(port_file);
        if (!number.empty()) {
            port_ = std::atoi(number.c_str());
            break;
        }
        int status = 0;
        // WNOHANG reaps the server if it has already exited. pid_ is cleared so that stop() will
        // not signal a pid that was already reaped.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the server ended at start: " + read_whole(folder_ / "serve.log");
            return;
        }
        if (std::chrono::steady_clock::now() >= end) {
            error_ = "no port within " + std::to_string(start_limit_ms) + " ms";
            stop();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The server's own settings plus every host of the client pointing at it; later lines win.
    client_deployment_ = folder_ / "client-deployment.ini";
    {
        std::ofstream out(client_deployment_, std::ios::trunc);
        out << read_whole(kBaseDeployment) << "\n[hosts]\n"
            << "discovery_host=" << host() << "\n"
            << "discovery_host_fallback=" << host() << "\n"
            << "account_host_fallback=" << host() << "\n"
            << "account_windows_host_fallback=" << host() << "\n"
            << "banner_host=" << host() << "\n";
    }
    std::string parse_error;
    auto loaded = load_deployment_file(client_deployment_.string(), &parse_error);
    if (!loaded) {
        error_ = "client deployment: " + parse_error;
        // port_ is cleared so ready() reports the failure even though a port was found.
        port_ = 0;
        stop();
        return;
    }
    deployment_ = *loaded;
}

// Sends SIGTERM and allows 5 s for an exit, then sends SIGKILL and waits without limit so no
// zombie remains. Resetting pid_ makes a second call a no-op.
void BackendProcess::stop() {
    if (pid_ < 0) {
        return;
    }
    kill(pid_, SIGTERM);
    if (wait_for_exit(pid_, std::chrono::seconds(5)) == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

}  // namespace qor::test
