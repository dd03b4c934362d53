/*
 * Writes and reads the journal's undo records for the dial-up layer's processes and files as plain
 * text; each parser refuses anything that does not read back as its writer lays it out.
 */
#include "platform/host_leftovers.h"

#include <sstream>

namespace qor {

std::string process_undo_record(const ProcessMark& mark) {
    return std::to_string(mark.pid) + " " + std::to_string(mark.start_time) + "\n";
}

std::optional<ProcessMark> parse_process_undo_record(const std::string& record) {
    std::istringstream in(record);
    long long pid = 0;
    unsigned long long start = 0;
    std::string rest;
    // Exactly two numbers and nothing after them: "1234 99" gives pid 1234 and start 99, while
    // "1234 99 x", pid 0 or pid 1 give nothing; pid is read as long long, so an oversized value
    // fails the bound before the cast to int.
    if (!(in >> pid >> start) || (in >> rest) || pid <= 1 || pid > 0x3fffffff) {
        return std::nullopt;
    }
    return ProcessMark{static_cast<int>(pid), static_cast<std::uint64_t>(start)};
}

namespace {
bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
}  // namespace

std::string files_undo_record(const FilesMark& mark) {
    std::string out = mark.folder + "\n";
    for (const auto& name : mark.names) {
        out += name + "\n";
    }
    return out;
}

std::optional<FilesMark> parse_files_undo_record(const std::string& record) {
    std::istringstream in(record);
    FilesMark mark;
    // The first line is the folder, which must start with '/' and be longer than "/" alone.
    if (!std::getline(in, mark.folder) || mark.folder.size() < 2 || mark.folder[0] != '/') {
        return std::nullopt;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        // A record is written by the client itself; anything that reaches out of the folder
        // is damage, and nothing of it is removed.
        if (!is_plain_name(line)) {
            return std::nullopt;
        }
        mark.names.push_back(line);
    }
    return mark;
}

}  // namespace qor
