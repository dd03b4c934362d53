/*
 * A phonebook map holds each entry's properties apart from its user name and password. ConnectEx
 * looks the entry up, picks the script for its LocalPhoneNumber and creates a Connection record
 * keyed by a fresh handle. A decide timer moves the record from Dialling to Connected or Failed,
 * and a scripted drop timer later ends it; each step is reported through notify, which posts to
 * the event loop. Status, traffic and projection queries read the record's phase, DisconnectEx
 * ends and removes the record, and drop only ends it.
 */
#include "sim/sim_dialup.h"

#include "platform/ras_error_text.h"

namespace qor::sim {

namespace {
constexpr std::size_t kMaxEntryName = 256;

bool usable_entry_name(text_view name) {
    // A name is rejected when it is empty, longer than 256 characters or starts with a dot; the
    // loop also rejects control characters, slashes, backslashes and square brackets.
    if (name.empty() || name.size() > kMaxEntryName || name.front() == u'.') {
        return false;
    }
    for (char16_t c : name) {
        if (c < 32 || c == u'\\' || c == u'/' || c == u'[' || c == u']') {
            return false;
        }
    }
    return true;
}
}  // namespace

// Phase goes from Dialling to Connected or Failed, and from any phase to Gone through end; a Gone
// record stays in connections_ until DisconnectEx removes it.
struct SimDialup::Connection {
    enum class Phase { Dialling, Connected, Failed, Gone };
    RasHandle handle = 0;
    text entry_name;
    text server;
    DialParams params;
    ServerScript script;
    DialNotify notify;
    Phase phase = Phase::Dialling;
    int error = 0;
    std::uint64_t connected_at = 0;
    // Raw counters taken at the last ResetPerfStats, which GetPerfStats subtracts; all zero until
    // then.
    PerfStats baseline;
    std::unique_ptr<Timer> decide_timer;
    std::unique_ptr<Timer> drop_timer;
};

SimDialup::SimDialup(EventLoop& loop, DialScenario scenario)
    : loop_(loop), scenario_(std::move(scenario)) {}

SimDialup::~SimDialup() = default;

int SimDialup::PutAllEntryProps(text_view name, const RasEntry& entry) {
    // A refusal set by refuse_writes wins over every other check, even an invalid name.
    if (refused_writes_ != 0) {
        return refused_writes_;
    }
    if (!usable_entry_name(name)) {
        return ras_error::InvalidName;
    }
    // Only PBLocation 1 is accepted; any other phonebook location is reported as unopenable.
    if (entry.PBLocation != 1) {
        return ras_error::CannotOpenPhonebook;
    }
    // Writing an existing name overwrites its properties but keeps the credentials stored by
    // PutDialProps.
    auto& stored = phonebook_[text(name)];
    stored.entry = entry;
    // The credentials of the entry are stored apart from its properties (PutDialProps).
    stored.entry.UserName.clear();
    stored.entry.Password.clear();
    return 0;
}

int SimDialup::PutDialProps(text_view name, text_view user, text_view password) {
    if (refused_writes_ != 0) {
        return refused_writes_;
    }
    const auto it = phonebook_.find(text(name));
    if (it == phonebook_.end()) {
        return ras_error::CannotFindPhonebookEntry;
    }
    it->second.user = text(user);
    // An empty password leaves the stored one as it was, while the user name is always replaced,
    // even by an empty one.
    if (!password.empty()) {
        it->second.password = text(password);
    }
    return 0;
}

int SimDialup::GetEntryProps(text_view name, RasEntry& out) {
    const auto it = phonebook_.find(text(name));
    if (it == phonebook_.end()) {
        return ras_error::CannotFindPhonebookEntry;
    }
    out = it->second.entry;
    return 0;
}

int SimDialup::GetDialParams(text_view entry, DialParams& out) {
    const auto it = phonebook_.find(text(entry));
    if (it == phonebook_.end()) {
        return ras_error::CannotFindPhonebookEntry;
    }
    out.EntryName = text(entry);
    out.UserName = it->second.user;
    out.Password = it->second.password;
    return 0;
}

int SimDialup::ConnectEx(const DialParams& params, RasHandle& handle, DialNotify on_notify) {
    const auto it = phonebook_.find(params.EntryName);
    if (it == phonebook_.end()) {
        return ras_error::CannotFindPhonebookEntry;
    }
    // Only a dial still in progress on the same entry blocks a new one; a Connected or Failed
    // record of that entry does not.
    for (const auto& [h, c] : connections_) {
        if (c->entry_name == params.EntryName && c->phase == Connection::Phase::Dialling) {
            return ras_error::DialAlreadyInProgress;
        }
    }
    auto c = std::make_unique<Connection>();
    c->handle = next_handle_++;
    c->entry_name = params.EntryName;
    c->params = params;
    // The entry's LocalPhoneNumber serves as the server address that picks the script and that
    // GetProjection later reports.
    c->script = scenario_.script_for(it->second.entry.LocalPhoneNumber);
    c->notify = std::move(on_notify);
    c->server = it->second.entry.LocalPhoneNumber;
    // The reference is taken before ownership moves into the map; the map keeps the object at the
    // same address.
    Connection& conn = *c;
    connections_[conn.handle] = std::move(c);
    handle = conn.handle;

    // Both notifications are posted, so the caller sees them only after ConnectEx returns and the
    // loop runs.
    notify(conn, {RASCS_OpenPort, 0});
    notify(conn, {RASCS_ConnectDevice, 0});
    if (conn.script.outcome != ServerScript::Outcome::Never) {
        // A Never script gets no timer, so the dial stays Dialling until it is hung up. A delay of
        // 0 is raised to 1 ms, and the timer captures the handle rather than the record, looking
        // it up on each tick so that a record erased by DisconnectEx is never touched.
        conn.decide_timer = std::make_unique<Timer>(
            loop_, static_cast<int>(std::max<std::uint32_t>(conn.script.after_ms, 1)),
            [this, h = conn.handle] {
                if (Connection* c = find(h)) {
                    // Disabling the timer before deciding makes it fire at most once.
                    c->decide_timer->set_enabled(false);
                    decide(*c);
                }
            });
        conn.decide_timer->set_enabled(true);
    }
    return 0;
}

void SimDialup::decide(Connection& c) {
    if (c.phase != Connection::Phase::Dialling) {
        return;
    }
    const ServerScript& s = c.script;
    // An unset expected user or password accepts anything; e.g. with user bob scripted and no
    // password, a dial as alice fails with the authentication error while bob connects with any
    // password.
    const bool credentials_ok = (!s.expected_user || *s.expected_user == c.params.UserName) &&
                                (!s.expected_password || *s.expected_password == c.params.Password);
    int error = 0;
    // A Fail outcome reports its scripted code without looking at the credentials.
    if (s.outcome == ServerScript::Outcome::Fail) {
        error = s.error_code;
    } else if (!credentials_ok) {
        error = ras_error::AuthenticationFailure;
    }
    if (error != 0) {
        c.phase = Connection::Phase::Failed;
        c.error = error;
        notify(c, {RASCS_Authenticate, error});
        return;
    }
    c.phase = Connection::Phase::Connected;
    // The connection time is the base from which raw_counters measures traffic.
    c.connected_at = loop_.tick_count();
    notify(c, {RASCS_Authenticate, 0});
    notify(c, {RASCS_Projected, 0});
    notify(c, {RASCS_Connected, 0});
    if (s.drop_after_ms) {
        c.drop_timer = std::make_unique<Timer>(
            loop_, static_cast<int>(std::max<std::uint32_t>(*s.drop_after_ms, 1)),
            [this, h = c.handle] {
                if (Connection* conn = find(h)) {
                    conn->drop_timer->set_enabled(false);
                    end(*conn, true);
                }
            });
        c.drop_timer->set_enabled(true);
    }
}

void SimDialup::notify(Connection& c, DialNotification note) {
    if (!c.notify) {
        return;
    }
    // Notifications arrive later on the window thread, never inside the caller's own call.
    loop_.post([notify = c.notify, note] { notify(note); });
}

void SimDialup::end(Connection& c, bool notify_disconnected) {
    // A record that is already Gone posts no second Disconnected, so drop followed by DisconnectEx
    // notifies once.
    if (notify_disconnected && c.phase != Connection::Phase::Gone) {
        notify(c, {RASCS_Disconnected, 0});
    }
    c.phase = Connection::Phase::Gone;
    // The timers are only disabled here, not destroyed, because end can run inside a drop timer's
    // own tick.
    if (c.decide_timer) {
        c.decide_timer->set_enabled(false);
    }
    if (c.drop_timer) {
        c.drop_timer->set_enabled(false);
    }
}

void SimDialup::drop(RasHandle handle) {
    if (Connection* c = find(handle)) {
        end(*c, true);
    }
}

SimDialup::Connection* SimDialup::find(RasHandle handle) const {
    const auto it = connections_.find(handle);
    return it == connections_.end() ? nullptr : it->second.get();
}

ConnectStatus SimDialup::CurrentStatusEx(RasHandle handle) {
    const Connection* c = find(handle);
    // An unknown or ended handle answers a default-constructed status.
    if (!c || c->phase == Connection::Phase::Gone) {
        return {};
    }
    switch (c->phase) {
        case Connection::Phase::Connected:
            return {0, RASCS_Connected, 0};
        case Connection::Phase::Failed:
            return {0, RASCS_Authenticate, c->error};
        default:
            // Dialling reports the device-connecting state, matching the last notification
            // ConnectEx posted.
            return {0, RASCS_ConnectDevice, 0};
    }
}

int SimDialup::DisconnectEx(RasHandle handle, int /*wait_ms*/, bool events) {
    const auto it = connections_.find(handle);
    if (it == connections_.end()) {
        return ras_error::InvalidHandle;
    }
    // events decides whether a Disconnected notification is posted.
    end(*it->second, events);
    // Timers of a connection may only be destroyed outside their own tick; a hang-up never runs
    // inside one (notifications are posted), so the record can go now.
    connections_.erase(it);
    return 0;
}

int SimDialup::ValidateName(text_view name) {
    if (!usable_entry_name(name)) {
        return ras_error::InvalidName;
    }
    // A valid name already in the phonebook is reported as existing; a new valid name returns 0.
    return phonebook_.count(text(name)) ? ras_error::AlreadyExists : 0;
}

std::vector<ActiveConnection> SimDialup::GetConnection() {
    std::vector<ActiveConnection> active;
    for (const auto& [h, c] : connections_) {
        // Failed and Gone records are left out, though they still hold handles.
        if (c->phase == Connection::Phase::Dialling || c->phase == Connection::Phase::Connected) {
            active.push_back({c->entry_name, h});
        }
    }
    return active;
}

int SimDialup::DeletePhonebook(text_view name) {
    // Removes the one entry with this name; an unknown name returns the entry-not-found code.
    return phonebook_.erase(text(name)) ? 0 : ras_error::CannotFindPhonebookEntry;
}

text SimDialup::error_text(int code) {
    return ras_error_text(code);
}

const RasEntry* SimDialup::entry(const text& name) const {
    const auto it = phonebook_.find(name);
    return it == phonebook_.end() ? nullptr : &it->second.entry;
}

PerfStats SimDialup::raw_counters(const Connection& c) const {
    // Counters grow linearly with uptime; e.g. 1500 bytes/s sent over 4000 ms gives 1500*4000/1000
    // = 6000 bytes, and 4000 ms as the third field.
    const std::uint64_t up_ms = loop_.tick_count() - c.connected_at;
    return {c.script.sent_per_second * up_ms / 1000, c.script.received_per_second * up_ms / 1000,
            up_ms};
}

std::optional<PerfStats> SimDialup::GetPerfStats(RasHandle handle) {
    const Connection* c = find(handle);
    if (!c || c->phase != Connection::Phase::Connected) {
        return std::nullopt;
    }
    PerfStats now = raw_counters(*c);
    // Only the byte counts are made relative to the baseline; the third field stays the time since
    // connecting.
    now.BytesXmited -= c->baseline.BytesXmited;
    now.BytesRcved -= c->baseline.BytesRcved;
    return now;
}

void SimDialup::ResetPerfStats() {
    // Only Connected records get a new baseline; a connection that comes up later starts from
    // zero.
    for (auto& [h, c] : connections_) {
        if (c->phase == Connection::Phase::Connected) {
            c->baseline = raw_counters(*c);
        }
    }
}

std::optional<IpProjection> SimDialup::GetProjection(RasHandle handle) {
    const Connection* c = find(handle);
    if (!c || c->phase != Connection::Phase::Connected) {
        return std::nullopt;
    }
    // The simulated far end answers names itself, as small VPN servers do.
    return IpProjection{c->script.client_address, c->server, u"ppp0", c->server};
}

}  // namespace qor::sim
