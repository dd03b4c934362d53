#pragma once
// A real qor-backend program on a loopback port of its own, seeded with the demo data, and a
// deployment for the client whose hosts all point at it. Usable from any test: hold one as a
// member (or a static for a whole suite) and check ready() before use.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "wire/deployment.h"

namespace qor::test {

class BackendProcess {
public:
    // Seeds a fresh database in a temporary folder and starts the server; waits at most
    // `start_limit_ms` for it to announce its port.
    explicit BackendProcess(int start_limit_ms = 15000);
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    bool ready() const { return port_ > 0; }
    // Why the server is not ready; empty once it is.
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // "127.0.0.1:PORT", the form the client's host settings take.
    std::string host() const;

    // The client's deployment, read from deployment_file().
    const Deployment& deployment() const { return deployment_; }
    const std::filesystem::path& deployment_file() const { return client_deployment_; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& database() const { return database_; }

    // Runs another qor-backend command against the same database ("account add --user ...");
    // "--db FILE" is appended. Returns the exit status, -1 when it could not run.
    int admin(std::vector<std::string> args) const;

    // Demo account that the seeded data always holds.
    static constexpr const char* demo_user = "demo";
    static constexpr const char* demo_password = "demo123";

private:
    void start(int start_limit_ms);
    void stop();

    std::filesystem::path folder_;
    std::string database_;
    std::filesystem::path client_deployment_;
    Deployment deployment_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
};

}  // namespace qor::test
