/*
 * Fake process table and service manager for tests: a test fills `processes`, `known`, `admin` and
 * `manager_available`, hands these objects to the code under test, then reads `terminated` and
 * `requests` to see what was asked. Terminating a listed pid removes it, so later snapshot and
 * command_line calls no longer see it. A service starts only from a known state other than
 * Running, and stops only from Running. Each start or stop is logged in `requests` before that
 * check, so refused calls are recorded too.
 */
#pragma once
// Processes and services for tests: a process table a test fills, and a service manager that
// records what was asked of it.

#include <map>
#include <vector>

#include "platform/processes.h"
#include "platform/system_services.h"

namespace qor::sim {

class SimProcesses : public Processes {
public:
    struct Process {
        int pid;
        text exe_name;
        std::optional<text> command_line;  // nullopt: cannot be read
    };

    std::vector<ProcessEntry> snapshot() override {
        std::vector<ProcessEntry> out;
        for (const auto& p : processes) {
            out.push_back({p.pid, p.exe_name});
        }
        return out;
    }
    // An unknown pid and a listed process whose command line cannot be read both give nullopt.
    std::optional<text> command_line(int pid) override {
        for (const auto& p : processes) {
            if (p.pid == pid) {
                return p.command_line;
            }
        }
        return std::nullopt;
    }
    // Stops at the first match, so the erased iterator is never advanced; a later call for the
    // same pid finds nothing and returns false.
    bool terminate(int pid) override {
        for (auto it = processes.begin(); it != processes.end(); ++it) {
            if (it->pid == pid) {
                terminated.push_back(pid);
                processes.erase(it);
                return true;
            }
        }
        return false;
    }
    bool has_network_admin_rights() override { return admin; }

    std::vector<Process> processes;
    std::vector<int> terminated;
    bool admin = true;
};

class SimServices : public SystemServices {
public:
    bool available() override { return manager_available; }
    bool exists(const text& name) override { return known.count(name) != 0; }
    bool start(const text& name) override {
        requests.push_back(u"start " + name);
        auto it = known.find(name);
        if (it == known.end() || it->second == ServiceState::Running) {
            return false;
        }
        it->second = ServiceState::Running;
        return true;
    }
    bool stop(const text& name) override {
        requests.push_back(u"stop " + name);
        auto it = known.find(name);
        if (it == known.end() || it->second != ServiceState::Running) {
            return false;
        }
        it->second = ServiceState::Stopped;
        return true;
    }
    ServiceState status(const text& name) override {
        auto it = known.find(name);
        return it == known.end() ? ServiceState::Unknown : it->second;
    }

    bool manager_available = true;
    std::map<text, ServiceState> known;
    std::vector<text> requests;
};

}  // namespace qor::sim
