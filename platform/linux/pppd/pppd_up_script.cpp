#include "platform/linux/pppd/pppd_up_script.h"

#include <arpa/inet.h>

#include <sstream>

#include "platform/linux/pppd/ppp_interface_stats.h"

namespace qor::linux_impl {

std::string pppd_up_script(const std::string& phonebook_dir) {
    return "#!/bin/sh\n"
           "# pppd runs this once the link's IP layer is up: $1 is the interface, $4 and $5 the\n"
           "# local and remote addresses, $6 (the ipparam) the file the client waits for.\n"
           "case \"$6\" in\n"
           "  " +
           phonebook_dir +
           "/*.up) ;;\n"
           "  *) exit 0 ;;\n"
           "esac\n"
           "umask 077\n"
           "printf '%s %s %s\\n' \"$1\" \"$4\" \"$5\" > \"$6.tmp\" && mv -f \"$6.tmp\" \"$6\"\n";
}

namespace {
bool is_ipv4_address(const std::string& s) {
    in_addr addr{};
    return ::inet_pton(AF_INET, s.c_str(), &addr) == 1;
}
}  // namespace

bool parse_up_notice(const std::string& content, UpNotice& out) {
    std::istringstream in(content);
    UpNotice notice;
    if (!(in >> notice.interface >> notice.local_address >> notice.remote_address)) {
        return false;
    }
    if (!is_interface_name(notice.interface) || !is_ipv4_address(notice.local_address) ||
        !is_ipv4_address(notice.remote_address)) {
        return false;
    }
    out = notice;
    return true;
}

}  // namespace qor::linux_impl
