/*
 * Manages the per-user autostart entry for the desktop client. The path comes from XDG_CONFIG_HOME
 * or HOME, and presence is an lstat test. set_autostart writes the fixed entry text through a
 * temporary file and a rename, or unlinks the entry, and reports failures as std::runtime_error.
 */
#include "autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qor::ctl {

namespace {

constexpr char kEntry[] =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=QOR Network Client\n"
    "Name[zh_CN]=栎桥IP代理\n"
    "Name[zh_TW]=櫟橋IP代理\n"
    "Comment=Connect to the provider's VPN lines over PPTP or L2TP\n"
    "Exec=qorclient\n"
    "Icon=example.qorvpn.qorclient\n"
    "Terminal=false\n"
    "X-GNOME-Autostart-enabled=true\n";

}  // namespace

std::string autostart_entry_path() {
    std::string config;
    // Only absolute values count: with XDG_CONFIG_HOME=conf and HOME=/home/u, the path becomes
    // /home/u/.config/autostart/....
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        config = std::string(home) + "/.config";
    } else {
        throw std::runtime_error("neither XDG_CONFIG_HOME nor HOME is set");
    }
    return config + "/autostart/example.qorvpn.qorclient.desktop";
}

bool autostart_enabled(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the entry's place reads as off.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void set_autostart(const std::string& path, bool on) {
    if (!on) {
        // Removing an entry that is not there is not an error, so off can be repeated.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            throw std::runtime_error("cannot remove " + path + ": " + std::strerror(errno));
        }
        return;
    }
    const std::filesystem::path target(path);
    std::error_code ec;
    // Errors here are ignored; a folder that could not be made shows up as the write below
    // failing.
    std::filesystem::create_directories(target.parent_path(), ec);
    // The temporary file sits beside the entry so the rename stays within one folder; a leftover
    // one from an earlier run is unlinked first.
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kEntry;
        // Closing before the stream is tested catches write errors that only appear on flush.
        out.close();
        if (!out) {
            ::unlink(temporary.c_str());
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
}

}  // namespace qor::ctl
