/*
 * Drives one dial through the dial-up service and prints each step as a line on the output stream.
 * start() writes the entry and its credentials, then dial() fetches the dial parameters and
 * connects. The service's notifications come into on_notification(), which hands off to
 * on_connected() or on_drop(). Three timers share the loop: the watchdog ends a dial that does not
 * connect in time, the counters timer prints traffic while connected, and the hold timer ends a
 * connected session. end() keeps only the first exit status, and finish() then hangs up and
 * deletes the entry.
 */
#include "dial_session.h"

#include "connection/connection_texts.h"
#include "connection/dial_entry.h"
#include "util/text.h"

namespace qor::test_mode {

namespace {

// How long a hang-up may take before the dial-up layer ends the processes for good. Kernel-mode
// L2TP can need several seconds to close.
constexpr int kHangUpWaitMs = 10000;

// The entry the client's connect would write for this line and these options.
RasEntry entry_for(const DialOptions& o) {
    RasEntry e;
    // The device text is the English half of the pair, picked by the l2tp option.
    const TextPair& device = o.l2tp ? connection_texts::kDeviceL2tp : connection_texts::kDevicePptp;
    fill_dial_entry(e,
                    DialEntryChoice{from_utf8(o.server), o.l2tp, o.strong_encryption, device.en});
    return e;
}

}  // namespace

DialSession::DialSession(EventLoop& loop, Dialup& dialup, DialOptions options, std::ostream& out)
    : loop_(loop),
      dialup_(dialup),
      options_(std::move(options)),
      out_(out),
      redials_left_(options_.redials),
      watchdog_(loop, options_.watchdog_ms, [this] { on_watchdog(); }),
      counters_(loop, options_.counters_ms, [this] { print_counters(); }),
      hold_(loop, options_.hold_ms, [this] { end(kConnected); }) {
    // With no name given, a wall clock of 123456 ms gives the entry "qor123456".
    entry_ = options_.entry_name.empty() ? "qor" + std::to_string(loop.wall_clock_ms())
                                         : options_.entry_name;
}

DialSession::~DialSession() {
    *alive_ = false;
    finish();
}

std::string DialSession::text_of(int code) {
    return to_utf8(dialup_.error_text(code));
}

bool DialSession::start() {
    const text name = from_utf8(entry_);
    const RasEntry entry = entry_for(options_);
    // The credentials are written only once the entry write has succeeded. Either refusal ends the
    // session with kDialError before any dial.
    int rc = dialup_.PutAllEntryProps(name, entry);
    if (rc == 0) {
        rc = dialup_.PutDialProps(name, from_utf8(options_.user), from_utf8(options_.password));
    }
    if (rc != 0) {
        out_ << "ERROR " << rc << " " << text_of(rc) << std::endl;
        end(kDialError);
        return false;
    }
    out_ << "ENTRY " << entry_ << std::endl;
    return dial();
}

bool DialSession::dial() {
    DialParams params;
    int rc = dialup_.GetDialParams(from_utf8(entry_), params);
    // The time is taken before ConnectEx, so the dial time on the CONNECTED line includes the
    // connect setup.
    dial_started_ = loop_.tick_count();
    if (rc == 0) {
        // The callback holds its own copy of the shared flag rather than relying on this, so a
        // notification that arrives after destruction does nothing.
        rc = dialup_.ConnectEx(params, handle_, [this, alive = alive_](const DialNotification& n) {
            if (*alive) {
                on_notification(n);
            }
        });
    }
    if (rc != 0) {
        // The handle is cleared so that the hang_up() in finish() skips a connection that never
        // started.
        handle_ = 0;
        out_ << "ERROR " << rc << " " << text_of(rc) << std::endl;
        end(kDialError);
        return false;
    }
    watchdog_.set_enabled(true);
    return true;
}

void DialSession::on_notification(const DialNotification& note) {
    if (done_) {
        return;
    }
    if (note.error != 0) {
        out_ << "ERROR " << note.error << " " << text_of(note.error) << std::endl;
        watchdog_.set_enabled(false);
        hang_up();
        end(kDialError);
        return;
    }
    out_ << "STATE " << note.state << " " << text_of(note.state) << std::endl;
    // The connected_ checks stop a repeated Connected state from running on_connected() twice, and
    // they ignore a Disconnected that comes before any connection.
    if (note.state == RASCS_Connected && !connected_) {
        on_connected();
    } else if (note.state == RASCS_Disconnected && connected_) {
        on_drop();
    }
}

void DialSession::on_connected() {
    connected_ = true;
    ever_connected_ = true;
    watchdog_.set_enabled(false);
    const auto projection = dialup_.GetProjection(handle_);
    out_ << "CONNECTED client=" << (projection ? to_utf8(projection->client_address) : "")
         << " server=" << (projection ? to_utf8(projection->server_address) : "")
         << " dial=" << loop_.tick_count() - dial_started_ << "ms" << std::endl;
    // A timer runs only for a positive interval. With 0, the counters are printed only at hang-up
    // and the hold lasts until a signal.
    counters_.set_enabled(options_.counters_ms > 0);
    hold_.set_enabled(options_.hold_ms > 0);
}

void DialSession::on_drop() {
    connected_ = false;
    counters_.set_enabled(false);
    hold_.set_enabled(false);
    out_ << "DROPPED" << std::endl;
    // The dial-up layer has forgotten the connection; the entry is still ours.
    handle_ = 0;
    // With redials=2, the first drop prints REDIAL 1, the second prints REDIAL 2, and the third
    // ends the session with kDropped.
    if (redials_left_ <= 0) {
        end(kDropped);
        return;
    }
    --redials_left_;
    out_ << "REDIAL " << options_.redials - redials_left_ << std::endl;
    dial();
}

void DialSession::on_watchdog() {
    watchdog_.set_enabled(false);
    // The timer can still fire after the connection is up or the session has ended, and then
    // nothing is reported.
    if (connected_ || done_) {
        return;
    }
    out_ << "WATCHDOG " << options_.watchdog_ms << "ms" << std::endl;
    hang_up();
    end(kWatchdog);
}

void DialSession::print_counters() {
    if (!connected_) {
        return;
    }
    const auto stats = dialup_.GetPerfStats(handle_);
    if (stats) {
        out_ << "COUNTERS rx=" << stats->BytesRcved << " tx=" << stats->BytesXmited
             << " online=" << stats->ConnectDurationMs << "ms" << std::endl;
    }
}

void DialSession::hang_up() {
    if (handle_ == 0) {
        return;
    }
    // The counters are printed before disconnecting, while the handle can still be queried.
    if (connected_) {
        print_counters();
    }
    const int rc = dialup_.DisconnectEx(handle_, kHangUpWaitMs, false);
    out_ << "HUNGUP " << rc << std::endl;
    handle_ = 0;
    connected_ = false;
}

void DialSession::end(int status) {
    // Only the first end counts: later calls keep the first status.
    if (done_) {
        return;
    }
    done_ = true;
    status_ = status;
    watchdog_.set_enabled(false);
    counters_.set_enabled(false);
    hold_.set_enabled(false);
}

void DialSession::finish() {
    if (!done_) {
        // Interrupted (a signal): a connection that is up ends as a normal hang-up.
        end(connected_ ? kConnected : kInterrupted);
    }
    // hang_up() returns at once when handle_ is 0, and the entry is cleared after deletion, so a
    // second finish() does nothing.
    hang_up();
    if (!entry_.empty()) {
        dialup_.DeletePhonebook(from_utf8(entry_));
        entry_.clear();
    }
}

int DialSession::exit_status() const {
    return status_;
}

}  // namespace qor::test_mode
