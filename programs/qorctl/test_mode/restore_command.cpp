#include "restore_command.h"

#include <iostream>

#include "dial_session.h"
#include "platform/linux/file_host_journal.h"
#include "platform/linux/netlink_routing.h"
#include "programs/common/host_platform.h"
#include "programs/common/put_host_back.h"

namespace qor::test_mode {

const char* restore_usage() {
    return "usage: qorctl test restore\n"
           "Ends the dial a killed run left, removes its files and undoes the host changes its\n"
           "journal under /run/qorclient names. Prints RESTORED pending=N (changes that stay\n"
           "written down). Exit status: 0 all undone, 4 some stay.\n";
}

int run_restore() {
    // The journal and the host's own undo alone: the host platform opens its journal only with
    // a dial-up service, whose start would write its scripts into the phonebook folder.
    linux_impl::NetlinkRouting routing;
    const linux_impl::DialupSettings settings;
    linux_impl::FileHostJournal journal(linux_impl::host_journal_folder(settings.pppd));
    const std::size_t pending = linux_impl::put_host_back(journal, routing);
    std::cout << "RESTORED pending=" << pending << std::endl;
    return pending == 0 ? kConnected : kDialError;
}

}  // namespace qor::test_mode
