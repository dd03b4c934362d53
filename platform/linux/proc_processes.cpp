/*
 * Reads processes from a /proc-style tree under root_. It lists numeric entries with their comm
 * names in pid order, joins a process's arguments with spaces, and reads the effective capability
 * mask of the calling process. Termination sends SIGKILL to a single positive pid.
 */
#include "platform/linux/proc_processes.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qor::linux_impl {

namespace {

std::optional<int> pid_of(const std::string& name) {
    // Only all-digit names count as pids; stoi still throws on values too large for int, which
    // gives nothing.
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    try {
        return std::stoi(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A short or empty file is still returned; only a hard stream error gives nothing.
    if (in.bad()) {
        return std::nullopt;
    }
    return content;
}

// Bit number of CAP_NET_ADMIN in the kernel's capability masks.
constexpr int kCapNetAdmin = 12;

}  // namespace

std::vector<ProcessEntry> ProcProcesses::snapshot() {
    std::vector<ProcessEntry> out;
    std::error_code error;
    // An unreadable root sets error and ends the loop at once, giving an empty snapshot.
    for (const auto& dir : std::filesystem::directory_iterator(root_, error)) {
        const auto pid = pid_of(dir.path().filename().string());
        if (!pid) {
            continue;
        }
        // The kernel's name of the executable (the file name run, up to 15 bytes).
        auto comm = read_file(root_ + "/" + std::to_string(*pid) + "/comm");
        if (!comm) {
            continue;  // gone since the directory was listed
        }
        if (!comm->empty() && comm->back() == '\n') {
            comm->pop_back();
        }
        out.push_back({*pid, from_utf8(*comm)});
    }
    std::sort(out.begin(), out.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return out;
}

std::optional<text> ProcProcesses::command_line(int pid) {
    auto raw = read_file(root_ + "/" + std::to_string(pid) + "/cmdline");
    // Kernel threads and zombies have no command line: nothing to match against.
    if (!raw || raw->empty()) {
        return std::nullopt;
    }
    // Arguments are NUL-terminated: "pppd\0file\0x\0" loses its trailing NUL and becomes "pppd
    // file x".
    while (!raw->empty() && raw->back() == '\0') {
        raw->pop_back();
    }
    std::replace(raw->begin(), raw->end(), '\0', ' ');
    return from_utf8(*raw);
}

bool ProcProcesses::terminate(int pid) {
    if (pid <= 0) {
        return false;  // 0 and negative numbers would signal whole process groups
    }
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

bool ProcProcesses::has_network_admin_rights() {
    if (::geteuid() == 0) {
        return true;
    }
    const auto status = read_file(root_ + "/self/status");
    if (!status) {
        return false;
    }
    std::istringstream lines(*status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("CapEff:", 0) == 0) {
            try {
                // The value after "CapEff:" is hex, and stoull skips its leading whitespace.
                // Example: 0000000000001000 has bit 12 set, so the answer is true.
                const std::uint64_t caps = std::stoull(line.substr(7), nullptr, 16);
                return (caps >> kCapNetAdmin) & 1U;
            } catch (const std::exception&) {
                return false;
            }
        }
    }
    return false;
}

}  // namespace qor::linux_impl
