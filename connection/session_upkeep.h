#pragma once
// Keeping the back end informed while the client runs: the status report of a connection with
// handed-out credentials (which may end it when the account has too many computers online), the
// expiry check of the account, and the notice of a newer release. The window owns the timers
// and the status label and hands over exactly those; the connection hands over its dial-up
// components and its disconnect.

#include <cstdint>
#include <functional>

#include "connection/connection_record.h"
#include "connection/ras_components.h"
#include "platform/event_loop.h"
#include "ui/controls.h"
#include "ui/messenger.h"
#include "ui/session.h"
#include "wire/deployment.h"
#include "wire/request_helper.h"

namespace qor {

struct UpkeepControls {
    Label& statuslabel;
};

struct UpkeepTimers {
    Timer& statuscheck;
    Timer& datecheck;
    Timer& vercheck;
};

struct UpkeepRecords {
    Tconnection& connection;
    Tsession& session;
    std::int32_t& expiry_notice_count;
};

struct UpkeepPorts {
    EventLoop& loop;
    const Messenger& messenger;
    HttpServices http;
    const Deployment& deployment;
    RasEntryEditor& ras_entry;
    RasDialer& ras_dialer;
    RasStats& ras_stats;
    // The user's Disconnect, with its clean-up of routes, timers and the dial-up entry.
    std::function<void()> disconnect;
};

class SessionUpkeep {
public:
    SessionUpkeep(UpkeepControls controls, UpkeepTimers timers, UpkeepRecords records,
                  UpkeepPorts ports);
    ~SessionUpkeep();
    SessionUpkeep(const SessionUpkeep&) = delete;
    SessionUpkeep& operator=(const SessionUpkeep&) = delete;

    void statuscheckTimer();
    void datecheckTimer();
    void vercheckTimer();

private:
    void end_connection(const TextPair& message);
    void remaining_days_notice(const text& reply);

    UpkeepControls c_;
    UpkeepTimers t_;
    UpkeepRecords r_;
    UpkeepPorts p_;
};

}  // namespace qor
