#pragma once
// The dial-up layer's leftovers for tests: processes by id with their start times (and which
// refuse to end), files by folder and name.

#include <map>
#include <set>
#include <utility>

#include "platform/host_leftovers.h"

namespace qor::sim {

class SimHostLeftovers : public HostLeftovers {
public:
    std::optional<std::uint64_t> process_start_time(int pid) override {
        const auto it = processes.find(pid);
        if (it == processes.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    bool end_process_tree(int pid) override {
        ended.push_back(pid);
        if (stubborn.count(pid) != 0) {
            return false;
        }
        processes.erase(pid);
        return true;
    }
    bool remove_file(const std::string& folder, const std::string& name) override {
        if (locked_folders.count(folder) != 0) {
            return files.count({folder, name}) == 0;
        }
        files.erase({folder, name});
        return true;
    }

    std::map<int, std::uint64_t> processes;  // pid -> start time
    std::set<int> stubborn;                  // ids that do not end
    std::vector<int> ended;                  // every id asked to end, in order
    std::set<std::pair<std::string, std::string>> files;
    std::set<std::string> locked_folders;  // files there cannot be removed
};

}  // namespace qor::sim
