#include "platform/linux/pppd/pppd_up_script.h"

#include <arpa/inet.h>

#include <sstream>

#include "platform/linux/pppd/ppp_interface_stats.h"

namespace qor::linux_impl {

namespace {

std::string only_for_entries(const std::string& phonebook_dir) {
    return "case \"$6\" in\n"
           "  " +
           phonebook_dir +
           "/*.up) ;;\n"
           "  *) exit 0 ;;\n"
           "esac\n";
}

// The hooks run as they would without the client, except that their peer-DNS step is told the
// servers were not asked for: the client routes the tunnel's DNS itself, journaled, and two
// owners of the resolver would undo each other's work.
std::string system_hooks(const std::string& system_script) {
    return "if [ -x '" + system_script + "' ]; then\n" + "  env -u USEPEERDNS '" + system_script +
           "' \"$@\"\n" + "fi\n";
}

}  // namespace

std::string pppd_up_script(const std::string& phonebook_dir, const std::string& system_script) {
    return "#!/bin/sh\n"
           "# pppd runs this once the link's IP layer is up: $1 is the interface, $4 and $5 the\n"
           "# local and remote addresses, $6 (the ipparam) the file the client waits for;\n"
           "# DNS1 and DNS2 hold the servers the far end assigned.\n" +
           only_for_entries(phonebook_dir) +
           "umask 077\n"
           "printf '%s %s %s %s %s\\n' \"$1\" \"$4\" \"$5\" \"$DNS1\" \"$DNS2\" > \"$6.tmp\" && "
           "mv -f \"$6.tmp\" \"$6\"\n" +
           system_hooks(system_script);
}

std::string pppd_down_script(const std::string& phonebook_dir, const std::string& system_script) {
    return "#!/bin/sh\n"
           "# pppd runs this once the link's IP layer is down again.\n" +
           only_for_entries(phonebook_dir) + system_hooks(system_script);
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
    // Only addresses become servers: the far end chose these values.
    std::string server;
    while (in >> server) {
        if (is_ipv4_address(server)) {
            notice.dns_servers.push_back(server);
        }
    }
    out = notice;
    return true;
}

}  // namespace qor::linux_impl
