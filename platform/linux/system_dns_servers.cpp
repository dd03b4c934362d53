/*
 * Reads and sets the DNS servers of one network interface through whichever resolver tooling the
 * machine has, chosen once in the constructor. Every public call first checks the adapter name,
 * then dispatches on backend_. systemd-resolved is queried and set over busctl by link index, with
 * DHCP servers read from networkd lease files, while resolvconf is driven through its
 * per-interface record files. Server lists travel as comma-separated IPv4 text both ways, and
 * parse_servers rejects the whole list if one piece is not IPv4.
 */
#include "platform/linux/system_dns_servers.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/linux/program_runner.h"

namespace qor::linux_impl {

namespace {

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A kernel interface name: it reaches file names and command lines, so nothing else passes.
std::optional<std::string> checked_interface_name(const text& adapter) {
    std::string name = to_utf8(adapter);
    // IFNAMSIZ counts the terminating NUL, so at most 15 characters pass; a leading '-' would read
    // as an option to busctl or resolvconf, and with no '/' allowed the name cannot leave the
    // records or leases folder.
    if (name.empty() || name.size() >= IFNAMSIZ || name[0] == '-' || name[0] == '.') {
        return std::nullopt;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.' || c == '@' || c == ':';
        if (!ok) {
            return std::nullopt;
        }
    }
    return name;
}

// "a,b" (or separated by spaces or ";") into the addresses; nullopt when any piece is not an
// IPv4 address.
std::optional<std::vector<in_addr>> parse_servers(const std::string& list) {
    std::vector<in_addr> out;
    std::string piece;
    auto flush = [&]() -> bool {
        if (piece.empty()) {
            return true;
        }
        in_addr a{};
        // inet_pton with AF_INET takes only dotted-quad text, so an IPv6 address or a host name
        // makes the whole list fail.
        if (inet_pton(AF_INET, piece.c_str(), &a) != 1) {
            return false;
        }
        out.push_back(a);
        piece.clear();
        return true;
    };
    for (char c : list) {
        if (c == ',' || c == ' ' || c == ';') {
            if (!flush()) {
                return std::nullopt;
            }
        } else {
            piece += c;
        }
    }
    if (!flush()) {
        return std::nullopt;
    }
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        // A comma goes only before the second and later parts: {"a", "b"} becomes "a,b".
        out += (out.empty() ? "" : ",") + p;
    }
    return out;
}

// Takes four bytes in network order, as s_addr stores them, so they print in address order.
std::string dotted(const unsigned char* bytes) {
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

// resolved's object path of a link: a bus label may not start with a digit, so the first
// digit is escaped as "_3x".
std::string link_object_path(unsigned link) {
    // The leading digit's character code starts with 3, so "_3" followed by the number escapes it:
    // link 12 gives .../link/_312.
    std::string digits = std::to_string(link);
    return "/org/freedesktop/resolve1/link/_3" + digits;
}

const char* const kResolve = "org.freedesktop.resolve1";

}  // namespace

SystemDnsServers::SystemDnsServers(DnsFacilities facilities) : facilities_(std::move(facilities)) {
    // systemd-resolved is chosen only when its runtime folder exists and busctl can be found;
    // otherwise resolvconf if found, and failing both, backend_ stays as initialized and the
    // switches below take their default branch.
    if (is_directory(facilities_.resolved_runtime_dir) &&
        !find_program(facilities_.busctl).empty()) {
        backend_ = DnsBackend::SystemdResolved;
    } else if (!find_program(facilities_.resolvconf).empty()) {
        backend_ = DnsBackend::Resolvconf;
    }
}

std::optional<text> SystemDnsServers::resolved_link_servers(unsigned link) {
    auto result = run_program({facilities_.busctl, "get-property", kResolve, link_object_path(link),
                               "org.freedesktop.resolve1.Link", "DNS"});
    if (!result || result->exit_code != 0) {
        return std::nullopt;
    }
    // a(iay) COUNT FAMILY LENGTH BYTE... FAMILY LENGTH BYTE...
    std::istringstream in(result->output);
    std::string signature;
    std::size_t count = 0;
    // The output must begin with exactly an array of (family, bytes) pairs and its count; any
    // other shape gives nullopt rather than a guess.
    if (!(in >> signature >> count) || signature != "a(iay)") {
        return std::nullopt;
    }
    std::vector<std::string> servers;
    for (std::size_t i = 0; i < count; ++i) {
        int family = 0;
        std::size_t length = 0;
        // The length is capped at 16, the size of an IPv6 address, so the byte loop cannot run
        // past the bytes array.
        if (!(in >> family >> length) || length > 16) {
            return std::nullopt;
        }
        unsigned char bytes[16] = {};
        for (std::size_t b = 0; b < length; ++b) {
            unsigned value = 0;
            if (!(in >> value) || value > 255) {
                return std::nullopt;
            }
            bytes[b] = static_cast<unsigned char>(value);
        }
        if (family == AF_INET && length == 4) {
            servers.push_back(dotted(bytes));
        }
    }
    return from_utf8(join(servers));
}

bool SystemDnsServers::resolved_set(unsigned link, const std::string& servers) {
    auto addresses = parse_servers(servers);
    if (!addresses) {
        return false;
    }
    std::vector<std::string> args = {facilities_.busctl,
                                     "call",
                                     kResolve,
                                     "/org/freedesktop/resolve1",
                                     "org.freedesktop.resolve1.Manager",
                                     "SetLinkDNS",
                                     "ia(iay)",
                                     std::to_string(link),
                                     std::to_string(addresses->size())};
    for (const auto& a : *addresses) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&a.s_addr);
        args.insert(args.end(), {std::to_string(AF_INET), "4"});
        for (int b = 0; b < 4; ++b) {
            args.push_back(std::to_string(bytes[b]));
        }
    }
    auto result = run_program(args);
    return result && result->exit_code == 0;
}

std::optional<text> SystemDnsServers::record_servers(const std::string& record) const {
    // A record that cannot be opened counts as no servers, so this returns empty text; no path
    // here returns nullopt.
    std::ifstream in(facilities_.resolvconf_records + "/" + record);
    if (!in) {
        return text();  // no record: no servers
    }
    std::vector<std::string> servers;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string keyword;
        std::string server;
        // Only lines whose first word is nameserver count, and their second word is taken as it
        // stands, without an address check.
        if (fields >> keyword >> server && keyword == "nameserver") {
            servers.push_back(server);
        }
    }
    return from_utf8(join(servers));
}

bool SystemDnsServers::resolvconf_set(const std::string& interface_name,
                                      const std::string& servers) {
    auto addresses = parse_servers(servers);
    if (!addresses) {
        return false;
    }
    std::string record = interface_name + ".inet";
    // An empty list removes the interface's record with -d instead of adding an empty one.
    if (addresses->empty()) {
        auto result = run_program({facilities_.resolvconf, "-d", record});
        return result && result->exit_code == 0;
    }
    std::string lines;
    // Each address goes back through dotted, so the record holds one normalized nameserver line
    // per address, handed to run_program with the -a command.
    for (const auto& a : *addresses) {
        lines += "nameserver " + dotted(reinterpret_cast<const unsigned char*>(&a.s_addr)) + "\n";
    }
    auto result = run_program({facilities_.resolvconf, "-a", record}, lines);
    return result && result->exit_code == 0;
}

std::optional<text> SystemDnsServers::static_servers(const text& adapter) {
    auto name = checked_interface_name(adapter);
    if (!name) {
        return std::nullopt;
    }
    switch (backend_) {
        case DnsBackend::SystemdResolved: {
            // if_nametoindex returns 0 for an interface that does not exist, which gives nullopt.
            unsigned link = if_nametoindex(name->c_str());
            return link == 0 ? std::nullopt : resolved_link_servers(link);
        }
        case DnsBackend::Resolvconf:
            return record_servers(*name + ".inet");
        default:
            return std::nullopt;
    }
}

std::optional<text> SystemDnsServers::dhcp_servers(const text& adapter) {
    auto name = checked_interface_name(adapter);
    if (!name) {
        return std::nullopt;
    }
    switch (backend_) {
        case DnsBackend::SystemdResolved: {
            unsigned link = if_nametoindex(name->c_str());
            if (link == 0) {
                return std::nullopt;
            }
            // systemd-networkd keeps each link's lease with a "DNS=a b" line.
            std::ifstream in(facilities_.networkd_leases + "/" + std::to_string(link));
            std::string line;
            while (in && std::getline(in, line)) {
                if (line.rfind("DNS=", 0) == 0) {
                    auto addresses = parse_servers(line.substr(4));
                    if (!addresses) {
                        return std::nullopt;
                    }
                    std::vector<std::string> servers;
                    for (const auto& a : *addresses) {
                        servers.push_back(
                            dotted(reinterpret_cast<const unsigned char*>(&a.s_addr)));
                    }
                    return from_utf8(join(servers));
                }
            }
            return text();
        }
        case DnsBackend::Resolvconf: {
            // record_servers always returns a value, so given is never nullopt here; when the
            // dhclient record names no servers, the dhcp record is tried instead.
            auto given = record_servers(*name + ".dhclient");
            if (given && given->empty()) {
                given = record_servers(*name + ".dhcp");
            }
            return given;
        }
        default:
            return std::nullopt;
    }
}

bool SystemDnsServers::set_static_servers(const text& adapter, const text& servers) {
    auto name = checked_interface_name(adapter);
    if (!name) {
        return false;
    }
    switch (backend_) {
        case DnsBackend::SystemdResolved: {
            unsigned link = if_nametoindex(name->c_str());
            // An unknown interface or a list that resolved_set cannot parse returns false without
            // running busctl.
            return link != 0 && resolved_set(link, to_utf8(servers));
        }
        case DnsBackend::Resolvconf:
            return resolvconf_set(*name, to_utf8(servers));
        default:
            return false;
    }
}

}  // namespace qor::linux_impl
