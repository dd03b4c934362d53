/*
 * Makes and undoes the two host changes, the IPv6 guard and DNS routing. Each change is held as a
 * journal id plus its plan, and the holder is present only while the change is in effect. Every
 * change follows the same steps: plan, journal record, apply. A failed apply is undone at once,
 * and an entry is settled only after its undo succeeded. A failed undo keeps the held state, so a
 * later call tries again.
 */
#include "hostnet/tunnel_safeguards.h"

namespace qor {

// A change whose journal entry could not be written is still made: leaking the user's traffic
// is worse than a change that a crash would leave behind until the next reboot.

bool TunnelSafeguards::guard_ipv6() {
    if (ipv6_held_) {
        return true;
    }
    auto plan = ipv6_.plan();
    if (!plan) {
        return false;
    }
    Held held{journal_.record(host_change::kIpv6Guard, *plan), *plan};
    if (!ipv6_.block(*plan)) {
        // A refused guard may have left part of itself.
        if (ipv6_.lift(*plan) && held.journal_id != 0) {
            journal_.settle(held.journal_id);
        }
        return false;
    }
    ipv6_held_ = held;
    return true;
}

void TunnelSafeguards::lift_ipv6() {
    if (!ipv6_held_) {
        return;
    }
    if (ipv6_.lift(ipv6_held_->plan)) {
        if (ipv6_held_->journal_id != 0) {
            journal_.settle(ipv6_held_->journal_id);
        }
        ipv6_held_.reset();
    }
}

bool TunnelSafeguards::choose_servers(const std::string& interface_name,
                                      std::vector<std::string> servers) {
    // The choice is kept even without an interface, for the next resolve_through. With an
    // interface, the live tunnel's far-end servers are applied again under the new choice.
    chosen_ = std::move(servers);
    if (interface_name.empty()) {
        return true;
    }
    return resolve_through(interface_name, assigned_);
}

bool TunnelSafeguards::resolve_through(const std::string& interface_name,
                                       const std::vector<std::string>& assigned) {
    assigned_ = assigned;
    // The user's choice takes precedence over the far end's servers, but assigned_ is still
    // recorded so that a later choose_servers can fall back to it.
    const std::vector<std::string>& servers = chosen_.empty() ? assigned : chosen_;
    if (servers.empty()) {
        return false;
    }
    // A new choice starts from the host's own set-up, never from the previous tunnel's.
    restore_dns();
    // If a change is still held, the earlier change could not be undone, and a new one is not laid
    // over it.
    if (dns_held_) {
        return false;
    }
    auto plan = dns_.plan(interface_name);
    if (!plan) {
        return false;
    }
    Held held{journal_.record(host_change::kDns, *plan), *plan};
    if (!dns_.apply(*plan, servers)) {
        if (dns_.restore(*plan) && held.journal_id != 0) {
            journal_.settle(held.journal_id);
        }
        return false;
    }
    dns_held_ = held;
    return true;
}

void TunnelSafeguards::restore_dns() {
    if (!dns_held_) {
        return;
    }
    if (dns_.restore(dns_held_->plan)) {
        if (dns_held_->journal_id != 0) {
            journal_.settle(dns_held_->journal_id);
        }
        dns_held_.reset();
    }
}

void TunnelSafeguards::restore_all() {
    restore_dns();
    lift_ipv6();
}

bool ipv6_guard_enabled(SettingsStore& store) {
    try {
        const auto value = store.read(RootKey::LocalMachine, kTunnelSettingsKey, kIpv6GuardValue);
        const auto* number = value ? std::get_if<std::uint32_t>(&*value) : nullptr;
        // A missing value, a value that is not a number, or a store that cannot be read all leave
        // the guard on.
        return number == nullptr || *number != 0;
    } catch (const StoreError&) {
        return true;
    }
}

std::vector<std::string> dns_server_list(const text& servers) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : to_utf8(servers) + ",") {
        if (c == ',' || c == ' ') {
            if (!piece.empty()) {
                out.push_back(piece);
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    return out;
}

}  // namespace qor
