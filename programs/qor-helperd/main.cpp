// qor-helperd: the privileged helper. Started by the system bus on the first call, it serves
// dial-up, routes, DNS servers, the IPv6 guard, the tunnel's DNS and the L2TP preparation to
// unprivileged clients, each call checked by polkit, over the host's own implementations, and
// keeps a journal of every change it makes so that its next start puts back what a crash left.

#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "helper/helper_daemon.h"
#include "hostnet/l2tp_preparation.h"
#include "platform/helper/helper_bus_api.h"
#include "platform/linux/file_host_journal.h"
#include "platform/linux/linux_ipv6_guard.h"
#include "platform/linux/linux_tunnel_dns.h"
#include "platform/linux/netlink_routing.h"
#include "platform/linux/pppd/l2tp_availability.h"
#include "platform/linux/proc_host_leftovers.h"
#include "platform/linux/realtime_event_loop.h"
#include "platform/linux/sqlite_store.h"
#include "platform/linux/system_dns_servers.h"
#include "platform/linux/systemctl_services.h"
#include "programs/common/make_dialup.h"

namespace {

const char kUsage[] =
    "usage: qor-helperd [--dialup pppd|sim] [--scenario FILE] [--journal DIR]\n"
    "       qor-helperd --help | --version\n"
    "Serves the client's privileged operations on the system bus (DBUS_SYSTEM_BUS_ADDRESS when "
    "set).\n"
    "  --dialup pppd|sim  dial through pppd (default) or the simulated service\n"
    "  --scenario FILE    the simulated service's dial script\n"
    "  --journal DIR      the record of host changes (default /run/qor-helperd/journal)\n";

// Root's own, apart from a root client's journal: the two never undo each other's changes.
const char kDefaultJournal[] = "/run/qor-helperd/journal";

}  // namespace

int main(int argc, char** argv) {
    using namespace qor;
    std::string dialup_kind = "pppd";
    std::string journal_folder = kDefaultJournal;
    linux_impl::DialupSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "qor-helperd " << QOR_VERSION << "\n";
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--journal" && i + 1 < argc) {
            journal_folder = argv[++i];
        } else if (arg == "--dialup" && i + 1 < argc) {
            dialup_kind = argv[++i];
            // The helper serves pppd itself; "helper" would have it call itself.
            if (dialup_kind != "pppd" && dialup_kind != "sim") {
                std::cerr << kUsage;
                return 2;
            }
        } else if (arg == "--scenario" && i + 1 < argc) {
            settings.sim_scenario_file = argv[++i];
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }

    linux_impl::RealtimeEventLoop loop;
    // Before any thread starts, so that every thread inherits the blocked signals.
    loop.quit_on_signals();

    sd_bus* bus = nullptr;
    if (const int r = sd_bus_open_system(&bus); r < 0) {
        std::cerr << "qor-helperd: cannot reach the system bus: " << std::strerror(-r) << "\n";
        return 1;
    }
    int status = 0;
    {
        // Declared before the dial-up service, which keeps each server's route in the table and
        // writes its processes, files and routes into the helper's journal.
        linux_impl::NetlinkRouting routing;
        linux_impl::FileHostJournal journal(journal_folder);
        if (!journal.ok()) {
            std::cerr << "qor-helperd: the journal " << journal_folder
                      << " cannot be used: changes are made but a crash would leave them\n";
        }
        std::unique_ptr<Dialup> dialup;
        try {
            dialup = linux_impl::make_dialup(dialup_kind, settings, loop, routing, &journal);
        } catch (const std::exception& e) {
            std::cerr << "qor-helperd: " << e.what() << "\n";
            sd_bus_flush_close_unref(bus);
            return 2;
        }
        linux_impl::SystemDnsServers dns;
        linux_impl::SystemctlServices services;
        std::set<std::string> preparation;
        for (text_view name : kL2tpServices) {
            preparation.insert(to_utf8(name));
        }
        linux_impl::ProcHostLeftovers leftovers;
        linux_impl::LinuxTunnelDns tunnel_dns;
        linux_impl::LinuxIpv6Guard ipv6_guard;
        // Only the machine-wide root is written (the clients read it); the user root is never
        // touched.
        linux_impl::SqliteStore machine_store("/run/qor-helperd/no-user-settings.db",
                                              linux_impl::SqliteStore::default_machine_path());
        const auto host_dials_l2tp = [xl2tpd = settings.pppd.xl2tpd_program] {
            linux_impl::L2tpHostPaths paths;
            paths.xl2tpd_program = xl2tpd;
            return linux_impl::host_dials_l2tp(paths);
        };
        helper::HelperDaemon daemon(
            bus, loop,
            {*dialup, routing, dns, services, std::move(preparation), journal, tunnel_dns,
             ipv6_guard, machine_store, host_dials_l2tp, &leftovers});
        const int r = daemon.start(helper_bus::kService);
        if (daemon.left_in_journal() != 0) {
            std::cerr << "qor-helperd: " << daemon.left_in_journal()
                      << " host changes of an earlier run could not be undone; they are tried "
                         "again at the next start\n";
        }
        if (r < 0) {
            std::cerr << "qor-helperd: cannot serve " << helper_bus::kService << ": "
                      << std::strerror(-r) << "\n";
            status = 1;
        } else {
            loop.run_until([&] { return !daemon.connected(); });
        }
    }
    // The dial-up service hung up every connection as it went; its last words reach the bus.
    sd_bus_flush_close_unref(bus);
    return status;
}
