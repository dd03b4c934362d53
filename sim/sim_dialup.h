#pragma once
// A simulated remote-access service on the event loop's clock: a phonebook, stored credentials
// and dials that follow a script per server address. Tests and the demo dial it.

#include <map>
#include <memory>

#include "platform/dialup.h"
#include "platform/event_loop.h"
#include "sim/sim_dial_scenario.h"

namespace qor::sim {

class SimDialup : public Dialup {
public:
    explicit SimDialup(EventLoop& loop, DialScenario scenario = {});
    ~SimDialup() override;

    // --- Dialup
    int PutAllEntryProps(text_view name, const RasEntry& entry) override;
    int PutDialProps(text_view name, text_view user, text_view password) override;
    int GetEntryProps(text_view name, RasEntry& out) override;
    int GetDialParams(text_view entry, DialParams& out) override;
    int ConnectEx(const DialParams& params, RasHandle& handle, DialNotify notify) override;
    ConnectStatus CurrentStatusEx(RasHandle handle) override;
    int DisconnectEx(RasHandle handle, int wait_ms, bool events) override;
    int ValidateName(text_view name) override;
    std::vector<ActiveConnection> GetConnection() override;
    int DeletePhonebook(text_view name) override;
    text error_text(int code) override;
    std::optional<PerfStats> GetPerfStats(RasHandle handle) override;
    void ResetPerfStats() override;
    std::optional<IpProjection> GetProjection(RasHandle handle) override;

    // --- test and demo controls
    void set_scenario(DialScenario scenario) { scenario_ = std::move(scenario); }
    void set_script(const text& server, ServerScript script) {
        scenario_.servers[server] = std::move(script);
    }
    // Every later entry or credentials write answers `code` (0: writes succeed again), as a
    // service that refuses the caller would.
    void refuse_writes(int code) { refused_writes_ = code; }
    // The stored entry, if any.
    const RasEntry* entry(const text& name) const;
    std::size_t entry_count() const { return phonebook_.size(); }
    // Connection records, hung up or not; a hang-up removes its record.
    std::size_t connection_count() const { return connections_.size(); }
    // The connection drops now, as if the line went away.
    void drop(RasHandle handle);

private:
    struct Connection;
    struct Stored {
        RasEntry entry;
        text user;
        text password;
    };
    Connection* find(RasHandle handle) const;
    void decide(Connection& c);
    void end(Connection& c, bool notify_disconnected);
    void notify(Connection& c, DialNotification note);
    PerfStats raw_counters(const Connection& c) const;

    EventLoop& loop_;
    DialScenario scenario_;
    std::map<text, Stored> phonebook_;
    std::map<RasHandle, std::unique_ptr<Connection>> connections_;
    RasHandle next_handle_ = 0x1000;
    int refused_writes_ = 0;
};

}  // namespace qor::sim
