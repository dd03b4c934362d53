#pragma once
// A password given on standard input or in a file is its first line, without the line break: a
// file written by an editor ends with one, and one written on Windows with "\r\n".

#include <istream>
#include <string>

namespace qor::programs {

inline bool read_password_line(std::istream& in, std::string& out) {
    if (!std::getline(in, out)) {
        return false;
    }
    if (!out.empty() && out.back() == '\r') {
        out.pop_back();
    }
    return true;
}

}  // namespace qor::programs
