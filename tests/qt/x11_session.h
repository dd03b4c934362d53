#pragma once
// A private X server (Xvfb) and child processes with their output read line by line, for the
// tests that need a real X11 session. Everything here is bounded by time-outs.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qor::qt::testing {

class ChildProcess {
public:
    // Starts `argv` with `extra_env` ("NAME=value") added; stdout is read by read_line.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                               const std::vector<std::string>& extra_env = {});
    ~ChildProcess();
    // The next line of output without its newline; nullopt on time-out or end of output.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);
    // Waits for the process to end; its exit status, or -1 on time-out.
    int wait(std::chrono::milliseconds timeout);
    pid_t pid() const { return pid_; }

private:
    ChildProcess(pid_t pid, int out) : pid_(pid), out_(out) {}
    pid_t pid_;
    int out_;
    std::string buffer_;
    bool reaped_ = false;
};

class XvfbSession {
public:
    // Nullptr when Xvfb is missing or does not come up.
    static std::unique_ptr<XvfbSession> start();
    ~XvfbSession();
    // ":N"
    const std::string& display() const { return display_; }

private:
    XvfbSession(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
    pid_t pid_;
    std::string display_;
};

// True when `program` is found on PATH.
bool have_program(const std::string& program);

}  // namespace qor::qt::testing
