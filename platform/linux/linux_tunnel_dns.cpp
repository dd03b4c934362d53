/*
 * Points the host's name lookups at the tunnel's servers through whichever owner of the resolver
 * the host shows, and undoes it from the plan text alone. plan() asks choose_dns_backend about
 * facts() and writes a header naming the back end and the interface. For the file back ends it
 * adds what the resolver file was. apply() and restore() parse only that text and dispatch to
 * busctl calls to systemd-resolved, a resolvconf record, or an atomic rewrite of the file, so the
 * plan must be taken before apply() changes anything.
 */
#include "platform/linux/linux_tunnel_dns.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/linux/program_runner.h"

namespace qor::linux_impl {

namespace {

const char* const kResolve = "org.freedesktop.resolve1";
// resolvconf orders records by its interface order, where "tun*" comes before the local
// network's interfaces: the tunnel's servers are asked first.
const std::string kResolvconfRecordSuffix = ".qorclient";
// The record name is prefix, interface, suffix, e.g. tun.wg0.qorclient; apply() and restore()
// build it alike so the delete finds what the add created.
const std::string kResolvconfRecordPrefix = "tun.";

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// /etc/resolv.conf gives /etc, /resolv.conf gives /, and a bare name gives the current folder.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// readlink adds no terminator, so n sets the length; a non-link or a missing path gives nullopt.
std::optional<std::string> link_target(const std::string& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool read_whole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    out = content.str();
    return true;
}

// Rejecting whitespace keeps the plan header splittable with >>, and rejecting a leading - keeps
// the name from reading as an option to the programs it is passed to.
bool is_interface_name(const std::string& name) {
    if (name.empty() || name.size() >= IFNAMSIZ || name[0] == '-' || name[0] == '.') {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::optional<std::array<unsigned char, 4>> ipv4(const std::string& s) {
    in_addr a{};
    if (::inet_pton(AF_INET, s.c_str(), &a) != 1) {
        return std::nullopt;
    }
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), &a.s_addr, 4);
    return bytes;
}

// Replaces `path` (a file or a link) atomically: a temporary entry beside it, then rename.
bool replace_entry(const std::string& path, const std::string& content, mode_t mode,
                   const std::string* link) {
    // The process id makes the temporary name, e.g. /etc/resolv.conf.qorclient-1234; a leftover of
    // that name is unlinked so the exclusive create or the symlink can succeed.
    const std::string temp = path + ".qorclient-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (link != nullptr) {
        if (::symlink(link->c_str(), temp.c_str()) != 0) {
            return false;
        }
    } else {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              mode & 07777);
        if (fd < 0) {
            return false;
        }
        ::fchmod(fd, mode & 07777);  // the umask must not narrow a file others read
        std::size_t done = 0;
        // EINTR retries; an error or a zero-byte write removes the temporary file and fails.
        while (done < content.size()) {
            const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ::close(fd);
                ::unlink(temp.c_str());
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    // rename swaps the entry itself, so a link becomes a plain file or the reverse, and readers
    // never see a half-written file.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// apply() and restore() match on these words; none matches neither of them.
std::string kind_word(DnsBackendKind kind) {
    switch (kind) {
        case DnsBackendKind::SystemdResolved:
            return "resolved";
        case DnsBackendKind::Resolvconf:
            return "resolvconf";
        case DnsBackendKind::NetworkManager:
            return "networkmanager";
        case DnsBackendKind::ResolverFile:
            return "file";
        case DnsBackendKind::None:
            break;
    }
    return "none";
}

}  // namespace

HostDnsFacts LinuxTunnelDns::facts() const {
    HostDnsFacts f;
    f.resolved_running =
        is_directory(paths_.resolved_runtime_dir) && !find_program(paths_.busctl).empty();
    // A link into systemd-resolved's runtime folder, or a plain file with that nameserver line,
    // marks the stub setup.
    if (auto target = link_target(paths_.resolv_conf)) {
        f.resolv_conf_is_stub = target->find("/run/systemd/resolve/") != std::string::npos;
    } else {
        std::string content;
        f.resolv_conf_is_stub = read_whole(paths_.resolv_conf, content) &&
                                content.find("nameserver 127.0.0.53") != std::string::npos;
    }
    f.resolvconf_present =
        is_directory(paths_.resolvconf_run_dir) && !find_program(paths_.resolvconf).empty();
    f.network_manager_running = is_directory(paths_.network_manager_run_dir);
    // The folder is checked because replace_entry creates a temporary entry there and renames it
    // over the file.
    f.resolv_conf_writable = ::access(folder_of(paths_.resolv_conf).c_str(), W_OK) == 0;
    return f;
}

// The plan's first line is "<back end> <interface>"; the resolver file's back ends add what
// the file was: "link <target>", or "file <mode>" followed by its bytes.
std::optional<std::string> LinuxTunnelDns::plan(const std::string& interface_name) {
    if (!is_interface_name(interface_name)) {
        return std::nullopt;
    }
    const DnsBackendKind kind = choose_dns_backend(facts());
    if (kind == DnsBackendKind::None) {
        return std::nullopt;
    }
    std::string plan = kind_word(kind) + " " + interface_name + "\n";
    // Only back ends that rewrite the resolver file save it; resolved and resolvconf undo their
    // changes from the interface name alone.
    if (kind == DnsBackendKind::ResolverFile || kind == DnsBackendKind::NetworkManager) {
        if (auto target = link_target(paths_.resolv_conf)) {
            plan += "link " + *target + "\n";
        } else {
            struct stat st {};
            std::string content;
            // A regular 0644 file is saved as the line file 420 (the mode in decimal) followed by
            // its exact bytes; a missing file saves absent, so restore deletes what apply created.
            if (::lstat(paths_.resolv_conf.c_str(), &st) != 0) {
                plan += "absent\n";
            } else if (!S_ISREG(st.st_mode) || !read_whole(paths_.resolv_conf, content)) {
                // Anything else, such as a folder or an unreadable file, gets no plan, since it
                // couldn't be put back.
                return std::nullopt;
            } else {
                plan += "file " + std::to_string(st.st_mode & 07777) + "\n" + content;
            }
        }
    }
    return plan;
}

bool LinuxTunnelDns::resolved_apply(const std::string& interface_name,
                                    const std::vector<std::string>& servers) {
    const unsigned link = ::if_nametoindex(interface_name.c_str());
    if (link == 0) {
        return false;
    }
    const std::string index = std::to_string(link);
    std::vector<std::string> dns = {paths_.busctl,
                                    "call",
                                    kResolve,
                                    "/org/freedesktop/resolve1",
                                    "org.freedesktop.resolve1.Manager",
                                    "SetLinkDNS",
                                    "ia(iay)",
                                    index,
                                    std::to_string(servers.size())};
    for (const auto& server : servers) {
        auto bytes = ipv4(server);
        // One non-IPv4 server fails the apply before any bus call is made.
        if (!bytes) {
            return false;
        }
        dns.insert(dns.end(), {std::to_string(AF_INET), "4"});
        for (unsigned char b : *bytes) {
            dns.push_back(std::to_string(b));
        }
    }
    auto call = [this, &index](const std::string& method, const std::string& signature,
                               std::vector<std::string> tail) {
        std::vector<std::string> args = {paths_.busctl,
                                         "call",
                                         kResolve,
                                         "/org/freedesktop/resolve1",
                                         "org.freedesktop.resolve1.Manager",
                                         method,
                                         signature,
                                         index};
        args.insert(args.end(), tail.begin(), tail.end());
        auto result = run_program(args);
        return result && result->exit_code == 0;
    };
    // && stops at the first failed call, so a link without servers never gets the catch-all domain
    // or the default route.
    auto set = run_program(dns);
    // "~.": every name is routed to this link, ahead of links that only take the default route.
    return set && set->exit_code == 0 && call("SetLinkDomains", "ia(sb)", {"1", ".", "true"}) &&
           call("SetLinkDefaultRoute", "ib", {"true"});
}

bool LinuxTunnelDns::resolved_restore(const std::string& interface_name) {
    const unsigned link = ::if_nametoindex(interface_name.c_str());
    if (link == 0) {
        return true;  // the link is gone, and resolved forgot its settings with it
    }
    // RevertLink drops the servers, domains and default route set on the link in one call.
    auto result =
        run_program({paths_.busctl, "call", kResolve, "/org/freedesktop/resolve1",
                     "org.freedesktop.resolve1.Manager", "RevertLink", "i", std::to_string(link)});
    return result && result->exit_code == 0;
}

bool LinuxTunnelDns::file_apply(const std::vector<std::string>& servers) {
    // All servers are checked before anything is written, so a bad one leaves the file untouched;
    // 0644 keeps the file readable by every user.
    std::string content = "# The VPN tunnel's name servers, while it is up\n";
    for (const auto& server : servers) {
        if (!ipv4(server)) {
            return false;
        }
        content += "nameserver " + server + "\n";
    }
    return replace_entry(paths_.resolv_conf, content, 0644, nullptr);
}

bool LinuxTunnelDns::file_restore(const std::string& saved) {
    // saved is the plan after its header line: first what the file was, then, for the file form,
    // its bytes.
    std::istringstream in(saved);
    std::string head;
    std::getline(in, head);
    if (head == "absent") {
        // ENOENT counts as success, because absent is the saved state.
        return ::unlink(paths_.resolv_conf.c_str()) == 0 || errno == ENOENT;
    }
    if (head.rfind("link ", 0) == 0) {
        const std::string target = head.substr(5);
        return replace_entry(paths_.resolv_conf, {}, 0, &target);
    }
    if (head.rfind("file ", 0) == 0) {
        // The mode is decimal, as plan() wrote it: 420 gives back 0644. With no bytes after the
        // mode line, the file comes back empty.
        const auto mode = static_cast<mode_t>(std::strtoul(head.c_str() + 5, nullptr, 10));
        const std::string content =
            head.size() < saved.size() ? saved.substr(head.size() + 1) : std::string();
        return replace_entry(paths_.resolv_conf, content, mode, nullptr);
    }
    return true;  // a damaged plan names nothing that could be restored
}

bool LinuxTunnelDns::apply(const std::string& plan, const std::vector<std::string>& servers) {
    std::istringstream in(plan);
    std::string kind;
    std::string interface_name;
    // An empty server list is refused, so the host is never left with no name server.
    if (!(in >> kind >> interface_name) || !is_interface_name(interface_name) || servers.empty()) {
        return false;
    }
    if (kind == "resolved") {
        return resolved_apply(interface_name, servers);
    }
    if (kind == "resolvconf") {
        std::string lines;
        for (const auto& server : servers) {
            if (!ipv4(server)) {
                return false;
            }
            lines += "nameserver " + server + "\n";
        }
        // The nameserver lines are the program's input, filed under the client's own record.
        auto result =
            run_program({paths_.resolvconf, "-a",
                         kResolvconfRecordPrefix + interface_name + kResolvconfRecordSuffix},
                        lines);
        return result && result->exit_code == 0;
    }
    if (kind == "file" || kind == "networkmanager") {
        return file_apply(servers);
    }
    return false;
}

bool LinuxTunnelDns::restore(const std::string& plan) {
    // Only the header is parsed, so saved file bytes after it can't disturb the kind and the name.
    const auto end_of_head = plan.find('\n');
    std::istringstream in(plan.substr(0, end_of_head));
    std::string kind;
    std::string interface_name;
    if (!(in >> kind >> interface_name) || !is_interface_name(interface_name)) {
        // An unreadable header names nothing to restore, so it counts as done.
        return true;
    }
    if (kind == "resolved") {
        return resolved_restore(interface_name);
    }
    if (kind == "resolvconf") {
        auto result =
            run_program({paths_.resolvconf, "-d",
                         kResolvconfRecordPrefix + interface_name + kResolvconfRecordSuffix, "-f"});
        return result && result->exit_code == 0;
    }
    if (kind == "file" || kind == "networkmanager") {
        // No line after the header means nothing was saved to put back.
        return end_of_head == std::string::npos || file_restore(plan.substr(end_of_head + 1));
    }
    return true;
}

}  // namespace qor::linux_impl
