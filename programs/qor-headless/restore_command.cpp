#include "restore_command.h"

#include <iostream>
#include <memory>

#include "dial_session.h"
#include "platform/linux/netlink_routing.h"
#include "platform/linux/realtime_event_loop.h"
#include "programs/common/make_dialup.h"
#include "real_host.h"

namespace qor::headless {

const char* restore_usage() {
    return "usage: qor-headless restore\n"
           "Ends the dial a killed run left, removes its files and undoes the host changes its\n"
           "journal under /run/qorclient names. Prints RESTORED pending=N (changes that stay\n"
           "written down). Exit status: 0 all undone, 4 some stay.\n";
}

int run_restore() {
    linux_impl::RealtimeEventLoop loop;
    linux_impl::DialupSettings settings;
    linux_impl::NetlinkRouting routing;
    // The dial-up layer's start ends what a killed run dialled, as every start of the client does.
    std::unique_ptr<Dialup> dialup;
    try {
        dialup = linux_impl::make_dialup("pppd", settings, loop, routing);
    } catch (const std::exception& e) {
        std::cerr << "qor-headless: " << e.what() << "\n";
        return kDialError;
    }
    RealHost host(routing, settings.pppd.phonebook_dir);
    const std::size_t pending = host.replay_journal();
    std::cout << "RESTORED pending=" << pending << std::endl;
    return pending == 0 ? kConnected : kDialError;
}

}  // namespace qor::headless
