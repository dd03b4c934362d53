#include "hostnet/dns_config.h"

#include "hostnet/address_text.h"

namespace qor {

namespace {
const text kOn = u"2";
const text kFromStatic = u"2";
const text kFromDhcp = u"3";
const text kNoServers = u"aa";
}  // namespace

// The route list's first slot records the local gateway; without it nothing is known about
// which adapter is the local one, so every operation waits for a route list.
const Adapter* DnsConfig::local_adapter(const std::vector<Adapter>& adapters) const {
    const text& gateway = routerlist_[0].gateway;
    for (const auto& adapter : adapters) {
        if (!adapter.gateways.empty() && address_to_dotted(adapter.gateways.front()) == gateway) {
            return &adapter;
        }
    }
    return nullptr;
}

const Adapter* DnsConfig::vpn_adapter(const std::vector<Adapter>& adapters) const {
    text client = ascii_lower(client_address_ ? client_address_() : text());
    if (client.empty()) {
        return nullptr;
    }
    for (const auto& adapter : adapters) {
        if (adapter.addresses.empty()) {
            continue;
        }
        const auto& first = adapter.addresses.front();
        text address_and_mask =
            address_to_dotted(first.address) + u"/" + address_to_dotted(first.mask);
        if (ascii_lower(address_and_mask).find(client) != text::npos) {
            return &adapter;
        }
    }
    return nullptr;
}

void DnsConfig::getlocaldns() {
    if (!routerlist_.in_use(0)) {
        return;
    }
    auto adapters = routing_.adapters();
    const Adapter* adapter = local_adapter(adapters);
    if (adapter == nullptr) {
        return;
    }
    auto servers = dns_.static_servers(adapter->name);
    if (!servers) {
        return;
    }
    state_.saved_dns = *servers;
    state_.saved_dns_source = kFromStatic;
    if (state_.saved_dns.empty()) {
        auto given = dns_.dhcp_servers(adapter->name);
        if (!given) {
            return;
        }
        state_.saved_dns = *given;
        state_.saved_dns_source = kFromDhcp;
    }
}

void DnsConfig::write(const Adapter* adapter, const text& dnsipgroup) {
    if (adapter != nullptr) {
        dns_.set_static_servers(adapter->name, dnsipgroup == kNoServers ? text() : dnsipgroup);
    }
    state_.dns_changed = kOn;
}

void DnsConfig::setlocaldns(const text& dnsipgroup) {
    if (!routerlist_.in_use(0)) {
        return;
    }
    auto adapters = routing_.adapters();
    write(local_adapter(adapters), dnsipgroup);
}

void DnsConfig::setvpndns(const text& dnsipgroup) {
    if (!routerlist_.in_use(0)) {
        return;
    }
    auto adapters = routing_.adapters();
    write(vpn_adapter(adapters), dnsipgroup);
}

void DnsConfig::restore() {
    if (state_.dns_changed != kOn) {
        return;
    }
    if (state_.saved_dns_source == kFromStatic) {
        setlocaldns(state_.saved_dns);
    } else if (state_.saved_dns_source == kFromDhcp) {
        // No static servers: the lease's servers apply again.
        setlocaldns(kNoServers);
    }
}

}  // namespace qor
