#pragma once
// Folder helpers for the files the client keeps (settings, key file).

#include <string>

namespace qor::linux_impl {

// mkdir -p; folders this call creates get `mode`. Returns 0 or the errno of the failure.
int make_folders(const std::string& folder, unsigned mode);

// "a/b/c.db" -> "a/b"; "" when there is no folder part.
std::string folder_of(const std::string& path);

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string user_config_folder();

}  // namespace qor::linux_impl
