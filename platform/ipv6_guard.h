#pragma once
// Keeps IPv6 from leaving the host outside the tunnel while a full tunnel is up: the tunnel
// carries IPv4 only, so IPv6 would otherwise leave through the local network with the user's
// real address. Loopback and the tunnel's own interfaces stay open.

#include <optional>
#include <string>

namespace qor {

class Ipv6Guard {
public:
    virtual ~Ipv6Guard() = default;
    // How the guard would be put up on this host and what lifting it must restore, read from
    // the host as it is now; nothing when the host offers no way to block IPv6.
    virtual std::optional<std::string> plan() = 0;
    // Puts up the guard `plan` describes; false when the host refused.
    virtual bool block(const std::string& plan) = 0;
    // Takes the guard down and restores what `plan` saved; true when nothing of it is left
    // (also when it was never up).
    virtual bool lift(const std::string& plan) = 0;
};

}  // namespace qor
