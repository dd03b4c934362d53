#pragma once
// Chooses the dial-up service: pppd in this process (the default), pppd through the privileged
// helper qor-helperd on the system bus, or the simulated service that the demo and tests dial.

#include <memory>
#include <string>

#include "platform/dialup.h"
#include "platform/event_loop.h"
#include "platform/host_journal.h"
#include "platform/linux/pppd/pppd_settings.h"
#include "platform/routing_table.h"

namespace qor::linux_impl {

struct DialupSettings {
    PppdSettings pppd;
    // For the simulated service: a scenario file (empty: every dial connects).
    std::string sim_scenario_file;
};

// `kind` "pppd" (or empty), "helper" or "sim". Throws std::invalid_argument for any other kind,
// and sim::ScenarioError for an unreadable scenario. pppd keeps each server's route in `routing`,
// which outlives the service, and writes its changes to the host into `journal` (when given;
// else into a journal of its own beside its phonebook folder), which outlives it too.
std::unique_ptr<Dialup> make_dialup(const std::string& kind, const DialupSettings& settings,
                                    EventLoop& loop, RoutingTable& routing,
                                    HostJournal* journal = nullptr);

}  // namespace qor::linux_impl
