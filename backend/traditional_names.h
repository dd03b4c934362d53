#pragma once
// Traditional Chinese forms of area and line names, for the "_tw" pages, from the OpenCC
// character table when it is installed (names stay as given otherwise).

#include <string>

namespace qor::backend {

std::string traditional_name(const std::string& simplified_utf8);

}  // namespace qor::backend
