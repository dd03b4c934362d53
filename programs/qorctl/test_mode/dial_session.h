#pragma once
// One dial of the test mode, on the window thread's event loop: writes the entry and its
// credentials, dials, follows the dial to connected or to an error with a watchdog, reports the
// counters, notices a drop (and dials again when asked), and hangs up. Every event is one line
// on `out`, so a script can follow it.

#include <cstdint>
#include <memory>
#include <ostream>

#include "dial_options.h"
#include "platform/dialup.h"
#include "platform/event_loop.h"

namespace qor::test_mode {

enum ExitStatus : int {
    kConnected = 0,
    kUsage = 2,
    kWatchdog = 3,
    kDialError = 4,
    kDropped = 5,
    kInterrupted = 6,
};

class DialSession {
public:
    DialSession(EventLoop& loop, Dialup& dialup, DialOptions options, std::ostream& out);
    ~DialSession();
    DialSession(const DialSession&) = delete;
    DialSession& operator=(const DialSession&) = delete;

    // Writes the entry and starts the dial; false when it could not start (see exit_status()).
    bool start();
    // True once the session has reached an end: error, watchdog, drop without redial, or the
    // hold time is over.
    bool done() const { return done_; }
    // Hangs up whatever is still up and removes the entry. Safe to call more than once.
    void finish();
    int exit_status() const;

private:
    bool dial();
    void on_notification(const DialNotification& note);
    void on_connected();
    void on_drop();
    void on_watchdog();
    void print_counters();
    void hang_up();
    void end(int status);
    std::string text_of(int code);

    EventLoop& loop_;
    Dialup& dialup_;
    DialOptions options_;
    std::ostream& out_;
    std::string entry_;
    RasHandle handle_ = 0;
    bool connected_ = false;
    bool ever_connected_ = false;
    bool done_ = false;
    int status_ = kInterrupted;
    int redials_left_ = 0;
    std::uint64_t dial_started_ = 0;
    Timer watchdog_;
    Timer counters_;
    Timer hold_;
    // Notifications may still be queued when the session is gone; they check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qor::test_mode
