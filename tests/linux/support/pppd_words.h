#pragma once
// Splits an options file into words the way pppd's option reader does: white space separates,
// '#' at the start of a word begins a comment, double or single quotes group, and a backslash
// escapes the next character (with pppd's C-like escapes such as \n, \t, \s and octal).

#include <string>
#include <vector>

namespace qor::testing_support {

std::vector<std::string> split_pppd_words(const std::string& content);

}  // namespace qor::testing_support
