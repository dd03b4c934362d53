#pragma once
// The record of every change the client makes to the host (routes, DNS, the IPv6 guard, the
// dial-up layer's processes and files), each
// written down before the change is made and struck off once it has been undone, so that a
// start after a crash can put the host back exactly. Everything it names is volatile: a reboot
// undoes it all, and so the journal lives in a volatile place too.

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

// The facility that made a change, and so knows how to undo it.
namespace host_change {
inline const std::string kRoutes = "routes";
inline const std::string kDns = "dns";
inline const std::string kIpv6Guard = "ipv6-guard";
// A process the dial-up layer started (pppd, or the xl2tpd that runs it) with what it started.
inline const std::string kDialProcess = "dial-process";
// Files the dial-up layer wrote in its phonebook folder.
inline const std::string kDialFiles = "dial-files";
// The DNS servers of the local adapter, replaced at the user's choice.
inline const std::string kLocalDns = "local-dns";
}  // namespace host_change

struct HostChange {
    std::uint64_t id = 0;
    std::string facility;  // one of host_change
    std::string undo;      // what the facility needs to put the host back, in its own words
    bool operator==(const HostChange&) const = default;
};

class HostJournal {
public:
    virtual ~HostJournal() = default;
    // Writes the change down; its id, or 0 when it could not be written.
    virtual std::uint64_t record(const std::string& facility, const std::string& undo) = 0;
    // Strikes the change off: it has been undone (or never happened).
    virtual void settle(std::uint64_t id) = 0;
    // The changes not yet struck off, oldest first.
    virtual std::vector<HostChange> pending() = 0;
};

}  // namespace qor
