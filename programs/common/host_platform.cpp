#include "programs/common/host_platform.h"

#include <filesystem>

#include "hostnet/host_journal_replay.h"
#include "hostnet/l2tp_preparation.h"
#include "platform/helper/helper_facilities.h"
#include "platform/linux/pppd/l2tp_availability.h"
#include "platform/linux/proc_host_leftovers.h"

namespace qor::linux_impl {

namespace {

// The stand-in with the simulated dial-up, else the helper's facility when the helper is used,
// else the host's own.
template <typename Facility>
Facility* choose(bool simulated, Facility& stand_in, Facility* through_helper, Facility& host) {
    return simulated ? &stand_in : through_helper != nullptr ? through_helper : &host;
}

}  // namespace

// The journal sits beside the phonebook, in memory like everything it names.
std::string host_journal_folder(const PppdSettings& pppd) {
    return (std::filesystem::path(pppd.phonebook_dir).parent_path() / "journal").string();
}

bool reaches_host_through_helper(const std::string& dialup, bool running_as_root) {
    return dialup == "helper" || (dialup == "pppd" && !running_as_root);
}

HostPlatform::HostPlatform(EventLoop& loop, HostPlatformOptions options)
    : loop_(loop), options_(std::move(options)), stand_ins_(loop) {
    const std::string& kind = options_.dialup;
    if (kind != "pppd" && kind != "helper" && kind != "sim") {
        throw std::invalid_argument("unknown dial-up service '" + kind +
                                    "' (use pppd, helper or sim)");
    }
    if (options_.dials) {
        if (reaches_host_through_helper(kind, options_.running_as_root)) {
            helper_ = std::make_unique<helper_bus::HelperFacilities>(loop_);
        } else {
            // Only a dial in this process writes its changes to the host's journal; opening it
            // takes over the changes of ended runs, which a simulated or a never-dialling run
            // would then hold without putting them back.
            if (kind != "sim") {
                host_journal_.emplace(host_journal_folder(options_.dialup_settings.pppd));
            }
            dialup_ = make_dialup(kind, options_.dialup_settings, loop_, host_routing_,
                                  host_journal_ ? &*host_journal_ : nullptr);
        }
    }
    const bool sim = simulated();
    helper_bus::HelperFacilities* h = helper_.get();
    dialup_ref_ = h != nullptr ? &h->dialup
                  : dialup_    ? dialup_.get()
                               : static_cast<Dialup*>(&stand_ins_.dialup);
    routing_ref_ =
        choose<RoutingTable>(sim, stand_ins_.routing, h ? &h->routing : nullptr, host_routing_);
    dns_servers_ref_ = choose<DnsServers>(sim, stand_ins_.dns_servers,
                                          h ? &h->dns_servers : nullptr, host_dns_servers_);
    services_ref_ = choose<SystemServices>(sim, stand_ins_.services, h ? &h->services : nullptr,
                                           host_services_);
    processes_ref_ = choose<Processes>(sim, stand_ins_.processes, nullptr, host_processes_);
    // Through the helper, the helper journals every change it makes in its own root-owned
    // journal; the client's records nothing.
    journal_ref_ = host_journal_  ? static_cast<HostJournal*>(&*host_journal_)
                   : h != nullptr ? static_cast<HostJournal*>(&h->journal)
                                  : &stand_ins_.host_journal;
    tunnel_dns_ref_ = choose<TunnelDns>(sim, stand_ins_.tunnel_dns, h ? &h->tunnel_dns : nullptr,
                                        host_tunnel_dns_);
    ipv6_guard_ref_ = choose<Ipv6Guard>(sim, stand_ins_.ipv6_guard, h ? &h->ipv6_guard : nullptr,
                                        host_ipv6_guard_);
}

HostPlatform::~HostPlatform() = default;

std::vector<std::string> HostPlatform::prepare(SettingsStore& store) {
    std::vector<std::string> failures;
    if (simulated()) {
        // The simulated service stands for a machine whose dial-up service has L2TP: its
        // parameters key exists there, so L2TP lines dial as L2TP instead of falling back.
        try {
            store.create_key(RootKey::LocalMachine, kRasManParametersKey);
        } catch (const std::exception& e) {
            failures.push_back(std::string("the machine store is not writable: ") + e.what());
        }
        return failures;
    }
    // A run that was killed left its changes written down: put the host back first. Only
    // processes that have ended left theirs; a running one's changes are its own.
    ProcHostLeftovers leftovers;
    if (replay_host_journal(journal(), HostUndo{routing(), tunnel_dns(), ipv6_guard(), &leftovers,
                                                &dns_servers()}) != 0) {
        failures.emplace_back(
            "some changes a previous run made to the host could not be undone; they are tried "
            "again at the next start");
    }
    // L2TP is offered on its own where the host has what an L2TP dial needs.
    // A user cannot write the machine store: the helper writes the switch there.
    if (helper_ != nullptr) {
        helper_->services.offer_l2tp();
        return failures;
    }
    L2tpHostPaths l2tp_paths;
    l2tp_paths.xl2tpd_program = options_.dialup_settings.pppd.xl2tpd_program;
    offer_l2tp_at_start(store, host_dials_l2tp(l2tp_paths));
    return failures;
}

Platform HostPlatform::platform(const ProgramParts& parts) {
    return Platform{loop_,         parts.toolkit,      parts.http,        parts.store,
                    parts.secrets, parts.deployment,   parts.traditional, routing(),
                    dns_servers(), parts.browser_data, dialup(),          parts.hotkeys,
                    processes(),   services(),         parts.icmp,        identity_,
                    journal(),     tunnel_dns(),       ipv6_guard()};
}

}  // namespace qor::linux_impl
