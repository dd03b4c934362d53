#pragma once
// What keeps a full tunnel's traffic inside it: the IPv6 guard (up from the dial until the user
// ends the connection, redials included) and name resolution through the tunnel's interface
// (while the link is up). Each change is written to the host-change journal before it is made
// and struck off once undone.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_journal.h"
#include "platform/ipv6_guard.h"
#include "platform/settings_store.h"
#include "platform/tunnel_dns.h"
#include "util/text.h"

namespace qor {

class TunnelSafeguards {
public:
    TunnelSafeguards(HostJournal& journal, TunnelDns& dns, Ipv6Guard& ipv6)
        : journal_(journal), dns_(dns), ipv6_(ipv6) {}

    // Puts the IPv6 guard up unless it is up already; false when the host offers no way or
    // refused.
    bool guard_ipv6();
    void lift_ipv6();
    bool ipv6_guarded() const { return ipv6_held_.has_value(); }

    // Sends every query to `servers` through `interface_name`, replacing an earlier choice.
    // Nothing happens without servers. False when no back end could carry them. The user's
    // own choice of servers (below), when there is one, goes in place of `servers`.
    bool resolve_through(const std::string& interface_name,
                         const std::vector<std::string>& servers);
    // The user's own servers for the tunnel, in place of those the far end assigns, for this
    // connection and every later one of this run; empty: the far end's again. Takes effect at
    // once on `interface_name` when the tunnel is up. False when no back end could carry them.
    bool choose_servers(const std::string& interface_name, std::vector<std::string> servers);
    void restore_dns();
    bool dns_routed() const { return dns_held_.has_value(); }

    // Everything back as it was: the end of a connection, the end of the process.
    void restore_all();

private:
    struct Held {
        std::uint64_t journal_id = 0;
        std::string plan;
    };

    HostJournal& journal_;
    TunnelDns& dns_;
    Ipv6Guard& ipv6_;
    std::optional<Held> ipv6_held_;
    std::optional<Held> dns_held_;
    std::vector<std::string> chosen_;
    std::vector<std::string> assigned_;  // the far end's servers of the tunnel that is up
};

// The machine-wide switch of the IPv6 guard: on unless the value is the number 0.
inline constexpr text_view kTunnelSettingsKey = u"SOFTWARE\\qorclient\\Tunnel";
inline constexpr text_view kIpv6GuardValue = u"Ipv6Guard";
bool ipv6_guard_enabled(SettingsStore& store);

// "a,b" (commas or spaces) into its non-empty pieces, as the dial-up layer reports servers.
std::vector<std::string> dns_server_list(const text& servers);

}  // namespace qor
