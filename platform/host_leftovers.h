#pragma once
// What the dial-up layer leaves on the host while a dial runs, beyond routes: the processes it
// started and the files it wrote. Each is written to the host-change journal before it exists,
// in the records below, so that a start after a crash can end and remove exactly those.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor {

// A process as the journal names it: its id, and when it started, which tells it apart from a
// later process that was given the same id.
struct ProcessMark {
    int pid = 0;
    std::uint64_t start_time = 0;  // in the system's own units; 0 when it could not be read
    bool operator==(const ProcessMark&) const = default;
};
std::string process_undo_record(const ProcessMark& mark);
// Nothing when the record is damaged.
std::optional<ProcessMark> parse_process_undo_record(const std::string& record);

// Files by name in one folder.
struct FilesMark {
    std::string folder;
    std::vector<std::string> names;
    bool operator==(const FilesMark&) const = default;
};
std::string files_undo_record(const FilesMark& mark);
// Nothing when the record is damaged, or names a file outside its folder.
std::optional<FilesMark> parse_files_undo_record(const std::string& record);

class HostLeftovers {
public:
    virtual ~HostLeftovers() = default;
    // When process `pid` started; nothing when there is no such process.
    virtual std::optional<std::uint64_t> process_start_time(int pid) = 0;
    // Ends process `pid` and everything it started; true when none of them runs afterwards.
    virtual bool end_process_tree(int pid) = 0;
    // Removes `name` from `folder` without following links; true when it is gone afterwards
    // (also when it, or the folder, was never there).
    virtual bool remove_file(const std::string& folder, const std::string& name) = 0;
};

}  // namespace qor
