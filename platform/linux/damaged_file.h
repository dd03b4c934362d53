#pragma once
// Keeps a damaged file for a closer look instead of deleting it: it is renamed beside itself with
// the time it was found, and the client starts afresh under the old name.

#include <sys/stat.h>

#include <ctime>
#include <string>

namespace qor::linux_impl {

// "settings.db" found damaged at 2024-03-05 14:07:09 local time becomes
// "settings.db.damaged-20240305-140709" ("-2", "-3" ... added when that name is taken). A link
// is renamed itself, never followed. `judged` is what the caller found damaged (lstat): when the
// name now holds another file (a client starting at the same moment has already put a fresh one
// there), nothing is moved and ESTALE comes back. Returns 0 or the errno of the failure; ENOENT
// when the file is already gone.
int move_aside_damaged(const std::string& path, const struct stat& judged, std::time_t found_at,
                       std::string* moved_to = nullptr);

// The name move_aside_damaged gives first: path + ".damaged-YYYYMMDD-HHMMSS".
std::string damaged_name(const std::string& path, std::time_t found_at);

}  // namespace qor::linux_impl
