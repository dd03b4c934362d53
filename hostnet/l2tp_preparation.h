#pragma once
// Readies the host for L2TP without IPsec: the machine-wide switch, then a restart of the
// dial-up service and its neighbours by ending their shared service host and starting each
// service again. Waits keep the window alive.

#include "platform/processes.h"
#include "platform/settings_store.h"
#include "platform/system_services.h"
#include "util/text.h"

namespace qor {

class EventLoop;

inline constexpr text_view kRasManParametersKey =
    u"SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters";
inline constexpr text_view kProhibitIpSecValue = u"ProhibitIPSec";

// The services started again after the service host is gone, in this order.
inline constexpr text_view kL2tpServices[] = {u"AudioSrv", u"CryptSvc",          u"RasMan",
                                              u"Dhcp",     u"lanmanworkstation", u"netman"};

// Which process hosts the network services: its executable name (compared in lower case) and a
// case-sensitive piece of its command line.
struct ServiceHostRule {
    text exe_name = u"svchost.exe";
    text command_line_part = u"-k netsvc";
};

// Writes ProhibitIPSec = 1, creating the key when missing. StoreError reaches the caller.
void setprohibitipsec(SettingsStore& store);

// At start. On a host that dials L2TP without IPsec as it is (its L2TP daemon and kernel PPP are
// there, nothing to restart) the switch is written as the preparation would leave it, so that
// L2TP is offered without the first-use notice; elsewhere the store is left as it is and the
// connect falls back to PPTP with its notice. False when the store refused the write.
bool offer_l2tp_at_start(SettingsStore& store, bool host_dials_l2tp);

// The command line of `pid`; empty text when it cannot be read.
text getprocesscmdline(Processes& processes, int pid);

// The first process in snapshot order that `rule` matches; 0 when none does.
int find_service_host(Processes& processes, const ServiceHostRule& rule);

// Checks, once at start, that this process may change the host's network set-up.
bool enabledebugprivilege(Processes& processes);

struct L2tpHost {
    SettingsStore& store;
    Processes& processes;
    SystemServices& services;
    EventLoop& loop;
    ServiceHostRule rule;
};

// The switch, then (when the service host is found) its termination, two start requests per
// service one second apart and a ten-second pause.
void preparel2tp(L2tpHost& host);

}  // namespace qor
