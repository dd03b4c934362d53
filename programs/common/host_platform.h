#pragma once
// The host side of a client program's platform, chosen in one place for the desktop client and
// the command line: which dial-up service dials (pppd in this process, pppd through qor-helperd,
// or the simulated service), and with it where routes, DNS servers, system services, processes,
// the tunnel's safeguards and the host-change journal go (the host's own, the helper's, or
// stand-ins that leave the host alone). It owns every object it chooses and hands out the
// references `Platform` needs; what a program brings itself (toolkit, HTTP, stores, browser
// data, hotkey, echo) it passes to platform().

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "platform/linux/file_host_journal.h"
#include "platform/linux/linux_ipv6_guard.h"
#include "platform/linux/linux_tunnel_dns.h"
#include "platform/linux/netlink_routing.h"
#include "platform/linux/proc_processes.h"
#include "platform/linux/system_dns_servers.h"
#include "platform/linux/systemctl_services.h"
#include "platform/linux/user_identity.h"
#include "programs/common/make_dialup.h"
#include "sim/sim_host.h"

namespace qor::helper_bus {
struct HelperFacilities;
}

namespace qor::linux_impl {

struct HostPlatformOptions {
    // "pppd": in this process as root, through qor-helperd otherwise; "helper": through
    // qor-helperd always; "sim": simulated, nothing on the host changes.
    std::string dialup = "pppd";
    bool running_as_root = false;
    // False for a run that never dials: no dial-up service starts and no bus connection is made.
    // The pppd layer's start clears a killed client's leftovers from the phonebook, which would
    // end the pppd of a connection another process holds.
    bool dials = true;
    DialupSettings dialup_settings;
};

// Where a dial in this process writes its changes to the host: beside the phonebook folder.
std::string host_journal_folder(const PppdSettings& pppd);

// Whether the host's privileged facilities are reached through qor-helperd.
bool reaches_host_through_helper(const std::string& dialup, bool running_as_root);

// What a program brings to its platform besides the host.
struct ProgramParts {
    Toolkit& toolkit;
    HttpServices http;
    SettingsStore& store;
    SecretProtector& secrets;
    const Deployment& deployment;
    const TraditionalTable& traditional;
    BrowserData& browser_data;
    Hotkeys& hotkeys;
    IcmpEcho& icmp;
};

class HostPlatform {
public:
    // Throws std::invalid_argument for an unknown dial-up kind, sim::ScenarioError for an
    // unreadable scenario and std::exception when the dial-up service cannot start.
    HostPlatform(EventLoop& loop, HostPlatformOptions options);
    ~HostPlatform();
    HostPlatform(const HostPlatform&) = delete;
    HostPlatform& operator=(const HostPlatform&) = delete;

    bool simulated() const { return options_.dialup == "sim"; }
    bool through_helper() const { return helper_ != nullptr; }

    // What a start does to the host before the login: with the simulated service, mark the
    // machine as one that dials L2TP; otherwise put back what a killed run left changed on the
    // host, and offer L2TP where the host can dial it. Returns one text per step that failed,
    // for the program to show; every step still ran.
    std::vector<std::string> prepare(SettingsStore& store);

    Platform platform(const ProgramParts& parts);

    Dialup& dialup() { return *dialup_ref_; }
    RoutingTable& routing() { return *routing_ref_; }
    DnsServers& dns_servers() { return *dns_servers_ref_; }
    SystemServices& services() { return *services_ref_; }
    Processes& processes() { return *processes_ref_; }
    HostJournal& journal() { return *journal_ref_; }
    TunnelDns& tunnel_dns() { return *tunnel_dns_ref_; }
    Ipv6Guard& ipv6_guard() { return *ipv6_guard_ref_; }
    const UserIdentity& identity() const { return identity_; }

private:
    EventLoop& loop_;
    HostPlatformOptions options_;
    sim::SimHost stand_ins_;
    // Before the dial-up service, which keeps each server's route in it.
    NetlinkRouting host_routing_;
    std::unique_ptr<helper_bus::HelperFacilities> helper_;
    std::unique_ptr<Dialup> dialup_;
    ProcProcesses host_processes_;
    SystemctlServices host_services_;
    SystemDnsServers host_dns_servers_;
    std::optional<FileHostJournal> host_journal_;
    LinuxTunnelDns host_tunnel_dns_;
    LinuxIpv6Guard host_ipv6_guard_;
    UnixUserIdentity identity_;

    Dialup* dialup_ref_ = nullptr;
    RoutingTable* routing_ref_ = nullptr;
    DnsServers* dns_servers_ref_ = nullptr;
    SystemServices* services_ref_ = nullptr;
    Processes* processes_ref_ = nullptr;
    HostJournal* journal_ref_ = nullptr;
    TunnelDns* tunnel_dns_ref_ = nullptr;
    Ipv6Guard* ipv6_guard_ref_ = nullptr;
};

}  // namespace qor::linux_impl
