#pragma once
// The desktop client's autostart entry in the user's session ($XDG_CONFIG_HOME/autostart, the
// freedesktop.org autostart folder): present means the session starts qorclient at login.

#include <string>

namespace qor::ctl {

// $XDG_CONFIG_HOME/autostart/<app id>.desktop (else ~/.config/...).
std::string autostart_entry_path();

bool autostart_enabled(const std::string& path);
// Writes the entry (through a temporary file and a rename, so a link in its place is replaced,
// never followed) or removes it. Throws std::runtime_error when the folder cannot be written.
void set_autostart(const std::string& path, bool on);

}  // namespace qor::ctl
