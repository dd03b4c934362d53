#include "hostnet/dns_config.h"

#include "hostnet/address_text.h"

namespace qor {

namespace {
const text kOn = u"2";
const text kFromStatic = u"2";
const text kFromDhcp = u"3";
const text kNoServers = u"aa";

// The servers a dnsipgroup names: "aa" names none, which gives the adapter back to the host's
// own choice.
text servers_of(const text& dnsipgroup) {
    return dnsipgroup == kNoServers ? text() : dnsipgroup;
}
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
        dns_.set_static_servers(adapter->name, servers_of(dnsipgroup));
    }
    state_.dns_changed = kOn;
}

void DnsConfig::write_local(const Adapter& adapter, const text& servers) {
    if (journal_ != nullptr && (!replaced_ || replaced_->former.adapter != adapter.name)) {
        // Another adapter carries the gateway now: the former one's change is put back first.
        put_back_local();
        if (const auto former = dns_.static_servers(adapter.name)) {
            Replaced held{0, {adapter.name, *former}};
            held.journal_id =
                journal_->record(host_change::kLocalDns, local_dns_undo_record(held.former));
            replaced_ = held;
        }
    }
    dns_.set_static_servers(adapter.name, servers);
    // Written back as it was (the user's restore): nothing is left to put back.
    if (replaced_ && replaced_->former.adapter == adapter.name &&
        replaced_->former.servers == servers) {
        if (replaced_->journal_id != 0) {
            journal_->settle(replaced_->journal_id);
        }
        replaced_.reset();
    }
}

void DnsConfig::put_back_local() {
    if (!replaced_) {
        return;
    }
    if (dns_.set_static_servers(replaced_->former.adapter, replaced_->former.servers)) {
        if (replaced_->journal_id != 0 && journal_ != nullptr) {
            journal_->settle(replaced_->journal_id);
        }
        replaced_.reset();
    }
}

void DnsConfig::setlocaldns(const text& dnsipgroup) {
    if (!routerlist_.in_use(0)) {
        return;
    }
    auto adapters = routing_.adapters();
    const Adapter* adapter = local_adapter(adapters);
    if (adapter != nullptr) {
        write_local(*adapter, servers_of(dnsipgroup));
    }
    state_.dns_changed = kOn;
}

void DnsConfig::setvpndns(const text& dnsipgroup) {
    if (!routerlist_.in_use(0)) {
        return;
    }
    auto adapters = routing_.adapters();
    const Adapter* adapter = vpn_adapter(adapters);
    if (adapter != nullptr && vpn_servers) {
        vpn_servers(adapter->name, servers_of(dnsipgroup));
        state_.dns_changed = kOn;
        return;
    }
    write(adapter, dnsipgroup);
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
