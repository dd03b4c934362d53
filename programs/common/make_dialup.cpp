/*
 * Builds the dial-up service a kind string names. The pppd service gets the caller's routing table
 * and journal, and the simulated one gets a scenario read from a file when one is given.
 */
#include "programs/common/make_dialup.h"

#include <stdexcept>

#include "platform/helper/helper_facilities.h"
#include "platform/linux/pppd/pppd_dialup.h"
#include "sim/sim_dialup.h"

namespace qor::linux_impl {

std::unique_ptr<Dialup> make_dialup(const std::string& kind, const DialupSettings& settings,
                                    EventLoop& loop, RoutingTable& routing, HostJournal* journal) {
    if (kind.empty() || kind == "pppd") {
        return std::make_unique<PppdDialup>(loop, settings.pppd, routing, journal);
    }
    if (kind == "helper") {
        return std::make_unique<helper_bus::StandaloneHelperDialup>(loop);
    }
    if (kind == "sim") {
        sim::DialScenario scenario;
        // An empty file name keeps the default-constructed scenario. A file that cannot be loaded
        // throws from here before any service is made.
        if (!settings.sim_scenario_file.empty()) {
            scenario = sim::load_dial_scenario(settings.sim_scenario_file);
        }
        return std::make_unique<sim::SimDialup>(loop, std::move(scenario));
    }
    throw std::invalid_argument("unknown dial-up service '" + kind + "' (use pppd, helper or sim)");
}

}  // namespace qor::linux_impl
