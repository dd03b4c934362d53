// qor-helperd: the privileged helper. Started by the system bus on the first call, it serves
// dial-up, routes, DNS servers and the L2TP preparation's services to unprivileged clients,
// each call checked by polkit, over the host's own implementations.

#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "helper/helper_daemon.h"
#include "hostnet/l2tp_preparation.h"
#include "platform/helper/helper_bus_api.h"
#include "platform/linux/netlink_routing.h"
#include "platform/linux/realtime_event_loop.h"
#include "platform/linux/system_dns_servers.h"
#include "platform/linux/systemctl_services.h"
#include "programs/common/make_dialup.h"

namespace {

const char kUsage[] =
    "usage: qor-helperd [--dialup pppd|sim] [--scenario FILE]\n"
    "Serves the client's privileged operations on the system bus (DBUS_SYSTEM_BUS_ADDRESS when "
    "set).\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace qor;
    std::string dialup_kind = "pppd";
    linux_impl::DialupSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dialup" && i + 1 < argc) {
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
        // Declared before the dial-up service, which keeps each server's route in it.
        linux_impl::NetlinkRouting routing;
        std::unique_ptr<Dialup> dialup;
        try {
            dialup = linux_impl::make_dialup(dialup_kind, settings, loop, routing);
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
        helper::HelperDaemon daemon(bus, loop,
                                    {*dialup, routing, dns, services, std::move(preparation)});
        if (const int r = daemon.start(helper_bus::kService); r < 0) {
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
