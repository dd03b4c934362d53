/*
 * Path helpers for the client's own files: creating a chain of folders, cutting a path down to its
 * folder, and finding the user's configuration folder from the environment or the password
 * database.
 */
#include "platform/linux/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qor::linux_impl {

int make_folders(const std::string& folder, unsigned mode) {
    if (folder.empty()) {
        return 0;
    }
    // Starting the search at index 1 skips a leading slash, so "/a/b" tries "/a" and then "/a/b";
    // a part that already exists is no error.
    for (std::size_t p = folder.find('/', 1);; p = folder.find('/', p + 1)) {
        std::string part = folder.substr(0, p);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            return errno;
        }
        if (p == std::string::npos) {
            return 0;
        }
    }
}

std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    // A slash at position 0 also gives "", so "/x" has no folder part here.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string user_config_folder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::string(home) + "/.config";
    }
    // Used only when HOME is unset or empty.
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return std::string(pw->pw_dir) + "/.config";
    }
    // Last resort: a path relative to the working directory.
    return ".config";
}

}  // namespace qor::linux_impl
