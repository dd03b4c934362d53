#pragma once
// The three dial-up components of the main window: the entry editor (`ras_entry`), the dialler
// (`ras_dialer`) and the statistics reader (`ras_stats`). They keep the state the connection
// logic reads between calls (entry name, credentials, last state and its text, the first active
// connection, the counters) and pass every operation to the dial-up service.

#include <memory>

#include "platform/dialup.h"

namespace qor {

class RasEntryEditor : public RasEntry {
public:
    explicit RasEntryEditor(Dialup& dialup) : dialup_(dialup) {}

    int PutAllEntryProps(text_view name) { return dialup_.PutAllEntryProps(name, *this); }
    int PutDialProps(text_view name) { return dialup_.PutDialProps(name, UserName, Password); }
    // Reads the stored properties of `name` into this editor.
    int GetAllEntryProps(text_view name) { return dialup_.GetEntryProps(name, *this); }

private:
    Dialup& dialup_;
};

class RasDialer {
public:
    explicit RasDialer(Dialup& dialup);

    text EntryName;
    int PBLocation = 1;
    text UserName;
    text Password;
    // Filled by GetConnection: the first active connection, or empty / 0.
    text CurConnName;
    RasHandle CurRasConn = 0;

    // Last state or error code of the dial, kept current by its notifications.
    int ConnectState() const { return state_->connect_state; }
    const text& StatusStr() const { return state_->status_str; }

    int GetDialParams();
    int ConnectEx(RasHandle& handle);
    int CurrentStatusEx(RasHandle handle, int unused);
    int DisconnectEx(RasHandle handle, int unused, int wait_ms, bool events);
    int ValidateName(text_view name);
    int GetConnection();
    int DeletePhonebook();
    // The service's own text for a dial-up code.
    text ErrorText(int code) { return dialup_.error_text(code); }
    // The client address the server assigned to the connection, empty when unknown.
    text ClientAddress(RasHandle handle);

private:
    struct State {
        int connect_state = RAS_UnknownState;
        text status_str;
    };
    void set_state(int code);

    Dialup& dialup_;
    // Shared with the notifications still queued for the window thread, so one arriving after
    // this dialler is gone touches nothing.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class RasStats {
public:
    explicit RasStats(Dialup& dialup) : dialup_(dialup) {}

    // Slot 1 follows the given connection; slot 0 holds its counters after GetPerfStats.
    void bind_slot(RasHandle handle) { bound_ = handle; }
    void GetPerfStats();
    void ResetPerfStats();

    std::uint64_t BytesXmited() const { return counters_.BytesXmited; }
    std::uint64_t BytesRcved() const { return counters_.BytesRcved; }
    std::uint64_t ConnectDurationMs() const { return counters_.ConnectDurationMs; }

private:
    Dialup& dialup_;
    RasHandle bound_ = 0;
    PerfStats counters_;
};

}  // namespace qor
