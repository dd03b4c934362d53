#pragma once
// Reads and replaces the DNS servers of the local adapter (the one carrying the local gateway
// of the route list) and of the VPN adapter (the one holding the connection's client address).

#include <cstdint>
#include <functional>
#include <optional>

#include "hostnet/dns_state.h"
#include "hostnet/local_dns_journal.h"
#include "hostnet/route_list.h"
#include "platform/dns_servers.h"
#include "platform/host_journal.h"
#include "platform/routing_table.h"

namespace qor {

class DnsConfig {
public:
    // `client_address` answers the current connection's client address, empty without one.
    // With a `journal`, the local adapter's servers as they were before this run first
    // replaced them are written down first, so that a crash does not leave the user's choice
    // in place of the host's own.
    DnsConfig(RoutingTable& routing, DnsServers& dns, const Tmyrouters& routerlist, DnsState& state,
              std::function<text()> client_address, HostJournal* journal = nullptr)
        : routing_(routing),
          dns_(dns),
          routerlist_(routerlist),
          state_(state),
          client_address_(std::move(client_address)),
          journal_(journal) {}

    // Saves the local adapter's servers into the DNS state.
    void getlocaldns();
    // `dnsipgroup`: a server list, or "aa" for no static servers.
    void setlocaldns(const text& dnsipgroup);
    void setvpndns(const text& dnsipgroup);
    // Puts the saved servers back when this run has changed them.
    void restore();
    // The local adapter's servers back as they were before this run first replaced them (the
    // end of the process); nothing when this run has not replaced them.
    void put_back_local();

    // Where the VPN adapter's servers go, when set, instead of the adapter's own settings: the
    // tunnel's resolver, which then sends queries to the user's choice in place of the servers
    // the far end assigned. `servers` is empty for "no static servers" (the far end's again).
    std::function<void(const text& adapter, const text& servers)> vpn_servers;

private:
    const Adapter* local_adapter(const std::vector<Adapter>& adapters) const;
    const Adapter* vpn_adapter(const std::vector<Adapter>& adapters) const;
    void write(const Adapter* adapter, const text& dnsipgroup);
    void write_local(const Adapter& adapter, const text& servers);

    RoutingTable& routing_;
    DnsServers& dns_;
    const Tmyrouters& routerlist_;
    DnsState& state_;
    std::function<text()> client_address_;
    HostJournal* journal_;
    struct Replaced {
        std::uint64_t journal_id = 0;
        LocalDnsMark former;
    };
    std::optional<Replaced> replaced_;  // the local adapter's servers before this run's change
};

}  // namespace qor
