#include "platform/linux/file_host_journal.h"

#include <algorithm>
#include <cstdio>

namespace qor::linux_impl {

namespace {

// "<id, 20 digits>.<facility>": names sort in the order the changes were made.
std::string entry_name(std::uint64_t id, const std::string& facility) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(id));
    return std::string(digits) + "." + facility;
}

bool parse_entry_name(const std::string& name, std::uint64_t& id, std::string& facility) {
    const auto dot = name.find('.');
    if (dot != 20 || dot + 1 >= name.size()) {
        return false;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    if (value == 0) {
        return false;
    }
    id = value;
    facility = name.substr(dot + 1);
    return true;
}

bool is_facility_name(const std::string& facility) {
    return !facility.empty() && std::all_of(facility.begin(), facility.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

}  // namespace

FileHostJournal::FileHostJournal(std::string folder) : folder_(std::move(folder)) {
    for (const auto& change : pending()) {
        last_id_ = std::max(last_id_, change.id);
    }
}

std::uint64_t FileHostJournal::record(const std::string& facility, const std::string& undo) {
    if (!folder_.ok() || !is_facility_name(facility)) {
        return 0;
    }
    const std::uint64_t id = last_id_ + 1;
    if (folder_.write_file(entry_name(id, facility), undo) != 0) {
        return 0;
    }
    last_id_ = id;
    return id;
}

void FileHostJournal::settle(std::uint64_t id) {
    for (const auto& change : pending()) {
        if (change.id == id) {
            folder_.remove(entry_name(id, change.facility));
        }
    }
}

std::vector<HostChange> FileHostJournal::pending() {
    std::vector<HostChange> out;
    if (!folder_.ok()) {
        return out;
    }
    for (const auto& name : folder_.names()) {
        HostChange change;
        std::string content;
        // Temporary files of a write that never finished name no change.
        if (!parse_entry_name(name, change.id, change.facility) ||
            !is_facility_name(change.facility) || !folder_.read_file(name, content)) {
            continue;
        }
        change.undo = std::move(content);
        out.push_back(std::move(change));
    }
    std::sort(out.begin(), out.end(),
              [](const HostChange& a, const HostChange& b) { return a.id < b.id; });
    return out;
}

}  // namespace qor::linux_impl
