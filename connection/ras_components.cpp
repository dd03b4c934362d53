/*
 * RasDialer and RasStats wrap a Dialup for the connection code. RasDialer takes its inputs from
 * public fields such as EntryName, UserName and Password. It keeps the latest connect state and
 * its text in a shared State, which both the asynchronous dial notifications and the status polls
 * write. RasStats keeps the counters read for bound_ and zeroes them on reset or when none can be
 * read.
 */
#include "connection/ras_components.h"

namespace qor {

RasDialer::RasDialer(Dialup& dialup) : dialup_(dialup) {}

void RasDialer::set_state(int code) {
    state_->connect_state = code;
    state_->status_str = dialup_.error_text(code);
}

int RasDialer::GetDialParams() {
    DialParams params;
    const int result = dialup_.GetDialParams(EntryName, params);
    if (result == 0) {
        UserName = params.UserName;
        Password = params.Password;
    }
    return result;
}

int RasDialer::ConnectEx(RasHandle& handle) {
    const DialParams params{EntryName, UserName, Password};
    std::weak_ptr<State> weak = state_;
    Dialup* dialup = &dialup_;
    // The notification holds only a weak reference, so one that arrives after the State is gone
    // does nothing. An error code takes precedence over the state code.
    const int result =
        dialup_.ConnectEx(params, handle, [weak, dialup](const DialNotification& note) {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            const int code = note.error != 0 ? note.error : note.state;
            state->connect_state = code;
            state->status_str = dialup->error_text(code);
        });
    // A new dial starts undecided: what the previous one reached must not be read as its outcome.
    set_state(result != 0 ? result : RASCS_OpenPort);
    return result;
}

int RasDialer::CurrentStatusEx(RasHandle handle, int /*unused*/) {
    // The state is reset first, so a zero handle or a failed query reads as unknown and never as
    // an earlier poll's connected state.
    state_->connect_state = RAS_UnknownState;
    if (handle == 0) {
        return ras_error::InvalidHandle;
    }
    const ConnectStatus status = dialup_.CurrentStatusEx(handle);
    if (status.result == 0) {
        set_state(status.error != 0 ? status.error : status.state);
    }
    return status.result;
}

int RasDialer::DisconnectEx(RasHandle handle, int /*unused*/, int wait_ms, bool events) {
    return dialup_.DisconnectEx(handle, wait_ms, events);
}

int RasDialer::ValidateName(text_view name) {
    return dialup_.ValidateName(name);
}

int RasDialer::GetConnection() {
    const auto active = dialup_.GetConnection();
    // Only the first active connection is kept; with none, the name is empty and the handle is 0.
    CurConnName.clear();
    CurRasConn = 0;
    if (!active.empty()) {
        CurConnName = active.front().EntryName;
        CurRasConn = active.front().handle;
    }
    return 0;
}

int RasDialer::DeletePhonebook() {
    const int result = dialup_.DeletePhonebook(EntryName);
    if (result == 0) {
        // The name is cleared only on success, so a retry uses the same name.
        EntryName.clear();
    }
    return result;
}

text RasDialer::ClientAddress(RasHandle handle) {
    const auto projection = dialup_.GetProjection(handle);
    return projection ? projection->client_address : text{};
}

void RasStats::GetPerfStats() {
    const auto stats = dialup_.GetPerfStats(bound_);
    counters_ = stats.value_or(PerfStats{});
}

void RasStats::ResetPerfStats() {
    dialup_.ResetPerfStats();
    counters_ = PerfStats{};
}

}  // namespace qor
