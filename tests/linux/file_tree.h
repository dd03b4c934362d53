#pragma once
// Building small file trees for tests.

#include <filesystem>
#include <fstream>
#include <string>

namespace qor::testing {

// Writes `content` to `file`, creating the folders on the way; returns the file.
inline std::filesystem::path write_file(const std::filesystem::path& file,
                                        const std::string& content = "x") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << content;
    return file;
}

}  // namespace qor::testing
