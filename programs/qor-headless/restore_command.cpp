/*
 * Runs the restore command: it replays the journal beside the default phonebook folder and prints
 * how many changes stay written down.
 */
#include "restore_command.h"

#include <iostream>

#include "dial_session.h"
#include "platform/linux/netlink_routing.h"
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
    linux_impl::NetlinkRouting routing;
    // Default settings, so the journal found is the one that a run with the default phonebook
    // folder writes.
    const linux_impl::DialupSettings settings;
    RealHost host(routing, settings.pppd.phonebook_dir);
    const std::size_t pending = host.replay_journal();
    std::cout << "RESTORED pending=" << pending << std::endl;
    // Reuses the dial session's exit codes: kConnected when nothing stays, kDialError when some
    // changes stay.
    return pending == 0 ? kConnected : kDialError;
}

}  // namespace qor::headless
