/*
 * Runs dial-up connections through pppd and a transport chosen per protocol, keeps entries as
 * files in a phonebook folder, and writes every host change into a journal that holds its undo.
 * Entry calls write the entry's files. ConnectEx writes the secret and dial files, adds a host
 * route to the server, starts the transport's command in its own process group and registers a
 * Connection. A watcher thread steps every connection under mutex_, moving it from Dialling to
 * Connected, Failed or Ended and collecting notifications, which it posts to the event loop after
 * releasing the lock. DisconnectEx ends the processes, takes back the route and files, settles
 * their records and erases the connection.
 */
#include "platform/linux/pppd/pppd_dialup.h"

#include <linux/rtnetlink.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host_leftovers.h"
#include "platform/linux/file_host_journal.h"
#include "platform/linux/pppd/pppd_entry_files.h"
#include "platform/linux/pppd/pppd_option_quoting.h"
#include "platform/linux/pppd/pppd_peer_file.h"
#include "platform/linux/pppd/pppd_up_script.h"
#include "platform/linux/pppd/server_host_route.h"
#include "platform/linux/process_group.h"
#include "platform/ras_error_text.h"
#include "platform/route_records.h"

namespace qor::linux_impl {

namespace {
const std::string kCredentialsUnusable =
    "The user name or password is empty, longer than 255 bytes or holds control characters.";

// Subtraction that stops at zero: a counter below its baseline gives 0 rather than a value wrapped
// around 2^64.
std::uint64_t minus(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

// The journal a layer keeps when it is given none: beside the phonebook folder, in memory too.
std::string journal_folder_beside(const std::string& phonebook) {
    // Trailing slashes are trimmed first, so "/a/book/" and "/a/book" both give "/a/journal". A
    // name without a slash gives "./journal", and "/book" or "/" gives "/journal".
    std::string parent = phonebook;
    while (parent.size() > 1 && parent.back() == '/') {
        parent.pop_back();
    }
    const auto slash = parent.rfind('/');
    parent = slash == std::string::npos ? "." : slash == 0 ? "" : parent.substr(0, slash);
    return parent + "/journal";
}

// What carries a pppd (xl2tpd, pptp) gets this long to end by itself once its pppd has gone.
constexpr int kCarrierEndMs = 1000;

// Waits, polling, until `done` holds or `deadline` passes; true when it held.
template <class Done>
bool wait_until(std::chrono::steady_clock::time_point deadline, Done done) {
    // `done` is checked before the deadline, so a condition that already holds returns true even
    // when the deadline has passed. Otherwise the loop polls every 10 ms.
    for (;;) {
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::usleep(10000);
    }
}
}  // namespace

// One dial's state. It is owned by connections_ and read or changed only under mutex_. The phase
// moves from Dialling to Connected, and from either of these through finish to Failed or Ended. A
// Failed or Ended connection stays in the map until DisconnectEx erases it.
struct PppdDialup::Connection {
    // Failed: ended before its link came up, with `error`, and not yet hung up.
    enum class Phase { Dialling, Connected, Failed, Ended };
    RasHandle handle = 0;
    std::string name;
    std::unique_ptr<PppdTransport> transport;
    pid_t pid = -1;
    Phase phase = Phase::Dialling;
    int error = 0;
    // Set once poll_exit reports that the leader has ended. DisconnectEx then skips end_processes,
    // and finish can settle the process record.
    bool exited = false;
    // Set by DisconnectEx. From then on step leaves the connection alone, so the watcher neither
    // ends it nor queues events for it.
    bool hanging_up = false;
    DialNotify notify;
    UpNotice up;
    std::optional<ForwardRow> host_route;  // added by this dial, taken away when it ends
    // This dial's changes as written down in the journal; 0 once struck off.
    std::uint64_t process_journal_id = 0;
    std::uint64_t route_journal_id = 0;
    std::uint64_t files_journal_id = 0;
    Clock::time_point connected_at;
    // Counters at the last ResetPerfStats; GetPerfStats reports the difference from them. Until a
    // reset they are zero.
    InterfaceCounters baseline;
};

// With no journal given, the layer creates and owns a file journal beside the phonebook folder,
// and journal_ refers to whichever journal is in use.
PppdDialup::PppdDialup(EventLoop& loop, PppdSettings settings, RoutingTable& routing,
                       HostJournal* journal)
    : loop_(loop),
      settings_(std::move(settings)),
      routing_(routing),
      own_journal_(journal != nullptr ? nullptr
                                      : std::make_unique<FileHostJournal>(
                                            journal_folder_beside(settings_.phonebook_dir))),
      journal_(journal != nullptr ? *journal : *own_journal_),
      folder_(settings_.phonebook_dir) {
    // The scripts are written only when the folder opened. Later calls report the folder's failure
    // instead, for example PutAllEntryProps through folder_error.
    if (folder_.ok()) {
        // Both scripts are the same for every process that dials from this folder.
        folder_.write_file(kUpScriptName, pppd_up_script(folder_.path(), settings_.system_ip_up),
                           0700);
        folder_.write_file(kDownScriptName,
                           pppd_down_script(folder_.path(), settings_.system_ip_down), 0700);
    }
    // The watcher thread starts last, after every member it reads has been set up.
    watcher_ = std::thread([this] { watch(); });
}

// The watcher is stopped and joined first, so no step runs while connections are being taken down.
// Each connection is then disconnected without events and given 1000 ms, and each entry's files
// are removed and their record settled.
PppdDialup::~PppdDialup() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    // The handles are copied first because DisconnectEx erases from connections_, which would
    // invalidate an iterator over it.
    std::vector<RasHandle> handles;
    for (const auto& [h, c] : connections_) {
        handles.push_back(h);
    }
    for (RasHandle h : handles) {
        DisconnectEx(h, 1000, false);
    }
    for (auto& [name, entry] : entries_) {
        remove_entry_files(name, *transport_for(entry.props, name));
        strike_off(entry.files_journal_id);
    }
}

std::uint64_t PppdDialup::note(const std::string& facility, const std::string& undo) {
    return journal_.record(facility, undo);
}

// Settles a record at most once. Zeroing the id makes repeated calls on the same field, as finish
// and DisconnectEx may make, do nothing.
void PppdDialup::strike_off(std::uint64_t& id) {
    if (id != 0) {
        journal_.settle(id);
        id = 0;
    }
}

// Files that last as long as the entry: peer, secret and log, followed by the transport's own
// entry files.
std::vector<std::string> PppdDialup::entry_file_names(const std::string& name,
                                                      const PppdTransport& transport) const {
    std::vector<std::string> names{peer_file_name(name), secret_file_name(name),
                                   log_file_name(name)};
    for (const std::string& own : transport.entry_files()) {
        names.push_back(own);
    }
    return names;
}

// Files that last one dial: the up notice, its .tmp companion and the pid file, followed by the
// transport's dial files.
std::vector<std::string> PppdDialup::dial_file_names(const std::string& name,
                                                     const PppdTransport& transport) const {
    std::vector<std::string> names{up_file_name(name), up_file_name(name) + ".tmp",
                                   pid_file_name(name)};
    for (const std::string& own : transport.dial_files()) {
        names.push_back(own);
    }
    return names;
}

// Keeps the detail for `code` so that error_text returns it instead of the generic text. A later
// failure with the same code replaces it.
int PppdDialup::fail(int code, const std::string& detail) {
    std::lock_guard lock(mutex_);
    details_[code] = from_utf8(detail);
    return code;
}

// EACCES and EPERM map to AccessDenied with a hint about root rights. Any other errno maps to
// CannotOpenPhonebook. Both carry strerror's text.
int PppdDialup::folder_error(int err) {
    const std::string detail =
        "The phonebook folder " + folder_.path() + " cannot be used: " + std::strerror(err) + ".";
    if (err == EACCES || err == EPERM) {
        return fail(ras_error::AccessDenied, detail + " Dialling needs root rights.");
    }
    return fail(ras_error::CannotOpenPhonebook, detail);
}

std::unique_ptr<PppdTransport> PppdDialup::transport_for(const RasEntry& entry,
                                                         const std::string& name) {
    return make_pppd_transport(entry, {settings_, folder_, name});
}

void PppdDialup::remove_entry_files(const std::string& name, const PppdTransport& transport) {
    for (const std::string& file : entry_file_names(name, transport)) {
        folder_.remove(file);
    }
}

void PppdDialup::remove_dial_files(const std::string& name, const PppdTransport& transport) {
    for (const std::string& file : dial_file_names(name, transport)) {
        folder_.remove(file);
    }
}

// Writes the transport's files and the peer file, then stores the entry's properties with the user
// name and password cleared. The record naming the new files is taken before the first write. If a
// write fails for a new entry, its files are removed and the record is settled; an existing entry
// keeps its stored properties and former record.
int PppdDialup::PutAllEntryProps(text_view name_text, const RasEntry& entry) {
    if (!is_safe_entry_name(name_text)) {
        return ras_error::InvalidName;
    }
    if (!folder_.ok()) {
        return folder_error(folder_.error());
    }
    const std::string name = to_utf8(name_text);
    PeerPaths paths;
    paths.secret_file = folder_.path_of(secret_file_name(name));
    paths.up_file = folder_.path_of(up_file_name(name));
    paths.log_file = folder_.path_of(log_file_name(name));
    paths.up_script = folder_.path_of(kUpScriptName);
    paths.down_script = folder_.path_of(kDownScriptName);
    paths.link_name = "qor-" + name;
    // This check comes before any file is written, because these paths go into the peer file.
    if (!is_plain_path(folder_.path())) {
        return fail(ras_error::CannotOpenPhonebook,
                    "The phonebook folder needs a plain path (letters, digits, '.', '_', '-', "
                    "'/').");
    }
    const auto transport = transport_for(entry, name);
    const TransportEntry part = transport->entry(entry.LocalPhoneNumber);
    if (part.error != 0) {
        return fail(part.error, part.detail);
    }
    std::vector<std::string> former_files;
    std::uint64_t former_journal_id = 0;
    {
        std::lock_guard lock(mutex_);
        // The former protocol's file names are read under the lock. Below, a former file is
        // removed only when the new protocol does not write a file of the same name.
        if (const auto it = entries_.find(name); it != entries_.end()) {
            former_files = transport_for(it->second.props, name)->entry_files();
            former_journal_id = it->second.files_journal_id;
        }
    }
    // Written down before the first file is: the names of this protocol's files, replacing
    // the former protocol's once it is stored.
    std::uint64_t journal_id =
        note(host_change::kDialFiles,
             files_undo_record({folder_.path(), entry_file_names(name, *transport)}));
    const auto refused = [&](int code) {
        if (former_journal_id == 0) {
            // A new entry that could not be written leaves nothing behind.
            remove_entry_files(name, *transport);
            strike_off(journal_id);
        }
        return code;
    };
    // An entry that changes its protocol keeps no file of the former one.
    for (const std::string& former : former_files) {
        const bool kept = std::any_of(part.files.begin(), part.files.end(),
                                      [&](const EntryFile& f) { return f.name == former; });
        if (!kept) {
            folder_.remove(former);
        }
    }
    for (const EntryFile& own : part.files) {
        if (int e = folder_.write_file(own.name, own.content); e != 0) {
            return refused(folder_error(e));
        }
    }
    const std::string options = pppd_peer_options(entry, paths, part.peer_options);
    if (int e = folder_.write_file(peer_file_name(name), options); e != 0) {
        return refused(folder_error(e));
    }
    {
        std::lock_guard lock(mutex_);
        // Only props is assigned, so the user and password stored by PutDialProps stay in place.
        // GetEntryProps never returns credentials because they are cleared from props.
        Entry& stored = entries_[name];
        stored.props = entry;
        stored.props.UserName.clear();
        stored.props.Password.clear();
        stored.files_journal_id = journal_id;
    }
    // The former record is settled only after the new entry is stored, so at every step some
    // record names the entry's files.
    if (former_journal_id != 0 && former_journal_id != journal_id) {
        strike_off(former_journal_id);
    }
    return 0;
}

// Works on a copy, so the stored entry changes only after the secret file has been written. An
// empty password keeps the one stored before, which lets the user name change on its own.
int PppdDialup::PutDialProps(text_view name_text, text_view user, text_view password) {
    const std::string name = to_utf8(name_text);
    Entry copy;
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(name);
        if (it == entries_.end()) {
            return ras_error::CannotFindPhonebookEntry;
        }
        copy = it->second;
    }
    copy.user = text(user);
    if (!password.empty()) {
        copy.password = text(password);
    }
    const auto secret = pppd_secret_options(copy.user, copy.password);
    if (!secret) {
        return fail(ras_error::InvalidParameter, kCredentialsUnusable);
    }
    if (int e = folder_.write_file(secret_file_name(name), *secret); e != 0) {
        return folder_error(e);
    }
    std::lock_guard lock(mutex_);
    entries_[name] = copy;
    return 0;
}

int PppdDialup::GetEntryProps(text_view name_text, RasEntry& out) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(to_utf8(name_text));
    if (it == entries_.end()) {
        return ras_error::CannotFindPhonebookEntry;
    }
    out = it->second.props;
    return 0;
}

int PppdDialup::GetDialParams(text_view name_text, DialParams& out) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(to_utf8(name_text));
    if (it == entries_.end()) {
        return ras_error::CannotFindPhonebookEntry;
    }
    out.EntryName = text(name_text);
    out.UserName = it->second.user;
    out.Password = it->second.password;
    return 0;
}

// Checks run in order: the entry is known, no live dial of it exists, root rights if required, the
// PPP device, usable credentials. Once the dial-files record is taken, each later failure goes
// through `refused`, which removes the dial files and settles the record. The connection is
// registered and its OpenPort and ConnectDevice events are queued under one lock, then posted
// after the lock is released.
int PppdDialup::ConnectEx(const DialParams& params, RasHandle& handle, DialNotify notify) {
    const std::string name = to_utf8(params.EntryName);
    RasEntry props;
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(name);
        if (it == entries_.end()) {
            return ras_error::CannotFindPhonebookEntry;
        }
        props = it->second.props;
        // A Failed or Ended connection of the same entry does not block a new dial.
        for (const auto& [h, c] : connections_) {
            if (c->name == name && (c->phase == Connection::Phase::Dialling ||
                                    c->phase == Connection::Phase::Connected)) {
                return ras_error::DialAlreadyInProgress;
            }
        }
    }
    if (settings_.require_root && ::geteuid() != 0) {
        return fail(ras_error::AccessDenied,
                    "Dialling needs root rights: pppd must create the ppp interface and change "
                    "routes. Start the client as root.");
    }
    struct stat st {};
    if (::stat(settings_.ppp_device.c_str(), &st) != 0) {
        return fail(ras_error::DeviceNotReady, "This kernel has no PPP support (" +
                                                   settings_.ppp_device +
                                                   " is missing): load the ppp_generic module or "
                                                   "use a kernel built with PPP.");
    }
    const auto secret = pppd_secret_options(params.UserName, params.Password);
    if (!secret) {
        return fail(ras_error::InvalidParameter, kCredentialsUnusable);
    }
    // The secret file is written before the dial-files record is taken and is not among the dial
    // files, so a refused dial leaves it in place.
    if (int e = folder_.write_file(secret_file_name(name), *secret); e != 0) {
        return folder_error(e);
    }
    auto transport = transport_for(props, name);
    std::uint64_t files_journal_id =
        note(host_change::kDialFiles,
             files_undo_record({folder_.path(), dial_file_names(name, *transport)}));
    const auto refused = [&](int code) {
        remove_dial_files(name, *transport);
        strike_off(files_journal_id);
        return code;
    };
    // Dial files left by an earlier dial of this entry are removed before this one is prepared.
    remove_dial_files(name, *transport);
    // pppd appends to its log: each dial starts an empty one, created here owner-only (pppd
    // would make it readable by all) so that only this dial's lines are read.
    folder_.remove(log_file_name(name));
    if (int e = folder_.write_file(log_file_name(name), ""); e != 0) {
        return refused(folder_error(e));
    }
    // The server text is passed as given. When server_ipv4_address yields an address, its dotted
    // form is added to the target and a host route to it is added below.
    DialTarget target{props.LocalPhoneNumber, {}};
    const auto server_address = server_ipv4_address(props.LocalPhoneNumber);
    if (server_address) {
        target.address = dotted_ipv4(*server_address);
    }
    if (int e = transport->prepare(target); e != 0) {
        // EADDRNOTAVAIL from prepare means no local UDP port was free, as the L2TP transport
        // reports it. Any other code is treated as a folder error.
        if (e == EADDRNOTAVAIL) {
            return refused(
                fail(ras_error::DeviceNotReady, "No UDP port is free for the L2TP tunnel."));
        }
        return refused(folder_error(e));
    }
    auto c = std::make_unique<Connection>();
    // Route changes happen under mutex_, as they do in finish and DisconnectEx. host_route stays
    // empty when no route was added, and then nothing is removed later.
    if (server_address) {
        std::lock_guard lock(mutex_);
        c->host_route = add_server_route(*server_address, c->route_journal_id);
    }
    const std::vector<std::string> argv = transport->command();
    // The process is written down while it waits to run the program, so a crash at any moment
    // leaves nothing of it unnamed.
    const StartResult started = start_in_own_group(argv, [&](pid_t pid) {
        const ProcessMark mark{pid, process_start_time(pid).value_or(0)};
        c->process_journal_id = note(host_change::kDialProcess, process_undo_record(mark));
    });
    // On a failed start, the process record, the server route and the dial files are all taken
    // back before the code is returned.
    if (started.pid < 0) {
        strike_off(c->process_journal_id);
        {
            std::lock_guard lock(mutex_);
            remove_server_route(*c);
        }
        return refused(fail(ras_error::DeviceNotReady,
                            "Cannot start " + argv[0] + ": " + std::strerror(started.error) + "."));
    }
    folder_.write_file(pid_file_name(name), std::to_string(started.pid) + "\n");

    c->name = name;
    c->transport = std::move(transport);
    c->pid = started.pid;
    c->files_journal_id = files_journal_id;
    c->notify = std::move(notify);
    std::vector<std::function<void()>> deliveries;
    {
        std::lock_guard lock(mutex_);
        // Handles come from a counter read under the lock, so each connection gets a handle of its
        // own.
        c->handle = next_handle_++;
        handle = c->handle;
        queue(*c, {RASCS_OpenPort, 0}, deliveries);
        queue(*c, {RASCS_ConnectDevice, 0}, deliveries);
        connections_[c->handle] = std::move(c);
    }
    for (auto& d : deliveries) {
        loop_.post(std::move(d));
    }
    // Wakes the watcher so the new dial is checked without waiting a full poll interval.
    wake_.notify_all();
    return 0;
}

// A connection without a callback gets no deliveries. The closure holds its own copy of the
// callback, so it still works if the connection is erased before the loop runs it.
void PppdDialup::queue(const Connection& c, DialNotification note,
                       std::vector<std::function<void()>>& deliveries) {
    if (c.notify) {
        deliveries.push_back([notify = c.notify, note] { notify(note); });
    }
}

// Wakes every poll interval or when notified. stopping_ is checked again after the wait so the
// destructor's join does not wait for another round. The lock is released only while deliveries
// are posted.
void PppdDialup::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(settings_.poll_interval_ms));
        if (stopping_) {
            break;
        }
        std::vector<std::function<void()>> deliveries;
        for (auto& [h, c] : connections_) {
            step(*c, deliveries);
        }
        lock.unlock();
        for (auto& d : deliveries) {
            loop_.post(std::move(d));
        }
        lock.lock();
    }
}

// The phase becomes Failed only when the dial ends with a non-zero code before coming up;
// otherwise it becomes Ended. Example: the leader exits while dialling and code_for_exit gives
// VpnFailed, so the phase is Failed and an Authenticate event carries that code. An exit after
// Connected gives Ended and a Disconnected event. The process record is settled here only if the
// leader has exited; otherwise DisconnectEx settles it.
void PppdDialup::finish(Connection& c, int error, std::vector<std::function<void()>>& deliveries) {
    const bool was_connected = c.phase == Connection::Phase::Connected;
    c.phase = !was_connected && error != 0 ? Connection::Phase::Failed : Connection::Phase::Ended;
    c.error = error;
    remove_dial_files(c.name, *c.transport);
    strike_off(c.files_journal_id);
    if (c.exited) {
        strike_off(c.process_journal_id);
    }
    // Its pppd has ended and put the default route back: the server needs no way around it.
    remove_server_route(c);
    if (c.hanging_up) {
        return;
    }
    if (was_connected || error == 0) {
        queue(c, {RASCS_Disconnected, 0}, deliveries);
    } else {
        queue(c, {RASCS_Authenticate, error}, deliveries);
    }
}

// Only Dialling and Connected connections that are not hanging up are stepped. An exit of the
// leader ends either phase. While dialling, the transport's check may end the dial with a code.
// Otherwise an up file that parses moves the connection to Connected with the Authenticate,
// Projected and Connected events.
void PppdDialup::step(Connection& c, std::vector<std::function<void()>>& deliveries) {
    if (c.phase != Connection::Phase::Dialling && c.phase != Connection::Phase::Connected) {
        return;
    }
    if (c.hanging_up) {
        return;
    }
    const ExitState exit = poll_exit(c.pid);
    if (exit.exited) {
        c.exited = true;
        // Whatever it started (pptp, pppd under xl2tpd) goes with it.
        signal_group(c.pid, SIGKILL);
        const bool dialling = c.phase == Connection::Phase::Dialling;
        // A connection that was up reports 0 whatever the exit status, which gives Ended and
        // Disconnected. While dialling, the transport turns the exit into a code.
        finish(c, dialling ? c.transport->code_for_exit(exit) : 0, deliveries);
        return;
    }
    if (c.phase != Connection::Phase::Dialling) {
        return;
    }
    const DialCheck check = c.transport->check(c.pid);
    if (check.error != 0) {
        // The command may stay for further calls (xl2tpd); this dial is over, so its group goes.
        signal_group(c.pid, check.unresponsive ? SIGKILL : SIGTERM);
        if (!check.detail.empty()) {
            // details_ is written directly because watch already holds mutex_, and fail would lock
            // it again.
            details_[check.error] = from_utf8(check.detail);
        }
        finish(c, check.error, deliveries);
        return;
    }
    std::string content;
    UpNotice notice;
    // While the up file is missing or does not parse, the dial stays in Dialling and the next poll
    // tries again.
    if (folder_.read_file(up_file_name(c.name), content) && parse_up_notice(content, notice)) {
        c.up = notice;
        c.phase = Connection::Phase::Connected;
        c.connected_at = Clock::now();
        queue(c, {RASCS_Authenticate, 0}, deliveries);
        queue(c, {RASCS_Projected, 0}, deliveries);
        queue(c, {RASCS_Connected, 0}, deliveries);
    }
}

ConnectStatus PppdDialup::CurrentStatusEx(RasHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    if (it == connections_.end()) {
        return {};
    }
    const Connection& c = *it->second;
    switch (c.phase) {
        case Connection::Phase::Connected:
            return {0, RASCS_Connected, 0};
        case Connection::Phase::Dialling:
            return {0, RASCS_ConnectDevice, 0};
        case Connection::Phase::Failed:
            // Until its hang-up a failed dial keeps its code: the connection code's status tick
            // reads it from here, and an unknown state would hide a refused password.
            return {0, RASCS_Authenticate, c.error};
        default:
            // A connection that dropped after coming up is no longer known to the service.
            return {};
    }
}

// Marks the connection as hanging up under the lock, then ends its processes without holding it,
// since end_processes can take wait_ms plus about two more seconds. Events are posted only when
// `events` is true; the destructor passes false.
int PppdDialup::DisconnectEx(RasHandle handle, int wait_ms, bool events) {
    Connection* hung_up = nullptr;
    bool exited = false;
    DialNotify notify;
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(handle);
        if (it == connections_.end()) {
            return ras_error::InvalidHandle;
        }
        hung_up = it->second.get();
        hung_up->hanging_up = true;
        exited = hung_up->exited;
        notify = hung_up->notify;
    }
    // The watcher leaves a connection that is hanging up alone, and only this thread erases one.
    if (!exited) {
        end_processes(*hung_up, wait_ms);
    }
    std::string name;
    std::unique_ptr<PppdTransport> transport;
    std::uint64_t process_journal_id = 0;
    std::uint64_t files_journal_id = 0;
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(handle);
        remove_server_route(*it->second);
        name = it->second->name;
        transport = std::move(it->second->transport);
        process_journal_id = it->second->process_journal_id;
        files_journal_id = it->second->files_journal_id;
        connections_.erase(it);
    }
    // Records are settled after the lock is released. strike_off on an id that finish has already
    // zeroed does nothing.
    strike_off(process_journal_id);
    remove_dial_files(name, *transport);
    strike_off(files_journal_id);
    if (events && notify) {
        loop_.post([notify] { notify({RASCS_Disconnected, 0}); });
    }
    return 0;
}

// Runs in three stages. First, SIGTERM to the transport's first processes, waiting until all are
// gone or wait_ms runs out. Second, SIGTERM to the whole group, with up to kCarrierEndMs for the
// leader and every descendant to go. Third, SIGKILL to the group and up to one second for the
// leader to be reaped. With wait_ms at 0 the first stage checks once and moves on.
void PppdDialup::end_processes(Connection& c, int wait_ms) {
    const pid_t leader = c.pid;
    // Taken under mutex_, like every other poll_exit call in this file.
    auto leader_gone = [&] {
        std::lock_guard lock(mutex_);
        return poll_exit(leader).exited;
    };
    // The leader, a child of this process, is checked through poll_exit; any other process through
    // has_ended.
    auto gone = [&](pid_t pid) { return pid == leader ? leader_gone() : has_ended(pid); };
    // A negative wait counts as 0.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
    // pppd first: on SIGTERM it takes its default route back and closes the link while what
    // carries its frames still runs; killing everything at once could leave the host without
    // the default route it had before.
    const std::vector<pid_t> first = c.transport->first_to_end(leader);
    for (pid_t pid : first) {
        ::kill(pid, SIGTERM);
    }
    wait_until(deadline, [&] { return std::all_of(first.begin(), first.end(), gone); });
    // Then the carrier (xl2tpd, pptp), which closes its tunnel when asked.
    signal_group(leader, SIGTERM);
    wait_until(Clock::now() + std::chrono::milliseconds(kCarrierEndMs),
               [&] { return leader_gone() && descendants_of(leader).empty(); });
    // Whatever would not go in time, or outlived its parent in the group, goes for good.
    signal_group(leader, SIGKILL);
    wait_until(Clock::now() + std::chrono::seconds(1), leader_gone);
}

// Derives a host route to the server from the current table through server_host_route. There is
// none when the table cannot be read or no route follows from it. The record is written before the
// kernel is changed, and it is settled again if the add fails.
std::optional<ForwardRow> PppdDialup::add_server_route(ipv4_address server,
                                                       std::uint64_t& journal_id) {
    const auto table = routing_.forward_table();
    if (!table) {
        return std::nullopt;
    }
    auto route = server_host_route(*table, server);
    if (!route) {
        return std::nullopt;
    }
    // Marked as set by hand, so that a network manager takes it for the administrator's.
    route->protocol = RTPROT_STATIC;
    journal_id = note(host_change::kRoutes, routes_undo_record({*route}));
    // A route that is there already (left by someone else) stays theirs to remove.
    if (!routing_.add_route(*route)) {
        strike_off(journal_id);
        return std::nullopt;
    }
    return route;
}

// The record is settled when the delete succeeds or the route is no longer in the table. If the
// delete fails and the route is still there, or the table cannot be read, the record stays.
// host_route is cleared either way, so a second call does nothing.
void PppdDialup::remove_server_route(Connection& c) {
    if (c.host_route) {
        if (routing_.delete_route(*c.host_route) || !route_present(*c.host_route)) {
            strike_off(c.route_journal_id);
        }
        c.host_route.reset();
    }
}

// Compares destination, mask and next hop only. An unreadable table counts as present, so the
// caller keeps the route's record.
bool PppdDialup::route_present(const ForwardRow& row) {
    const auto table = routing_.forward_table();
    if (!table) {
        return true;
    }
    return std::any_of(table->begin(), table->end(), [&](const ForwardRow& present) {
        return present.destination == row.destination && present.mask == row.mask &&
               present.next_hop == row.next_hop;
    });
}

// A name is taken when it is stored or when its peer file already exists in the folder.
int PppdDialup::ValidateName(text_view name) {
    if (!is_safe_entry_name(name)) {
        return ras_error::InvalidName;
    }
    const std::string n = to_utf8(name);
    std::lock_guard lock(mutex_);
    return entries_.count(n) || folder_.exists(peer_file_name(n)) ? ras_error::AlreadyExists : 0;
}

std::vector<ActiveConnection> PppdDialup::GetConnection() {
    std::lock_guard lock(mutex_);
    std::vector<ActiveConnection> active;
    for (const auto& [h, c] : connections_) {
        if (c->phase == Connection::Phase::Dialling || c->phase == Connection::Phase::Connected) {
            active.push_back({from_utf8(c->name), h});
        }
    }
    return active;
}

// Refuses only when the name has neither stored properties nor a peer file. Connections of the
// entry are left running.
int PppdDialup::DeletePhonebook(text_view name_text) {
    if (!is_safe_entry_name(name_text)) {
        return ras_error::InvalidName;
    }
    const std::string name = to_utf8(name_text);
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(name);
    if (it == entries_.end() && !folder_.exists(peer_file_name(name))) {
        return ras_error::CannotFindPhonebookEntry;
    }
    // Without its properties the entry's protocol is unknown: only the common files are its.
    const RasEntry props = it != entries_.end() ? it->second.props : RasEntry{};
    // A running pppd has read its files already; removing them ends nothing.
    remove_entry_files(name, *transport_for(props, name));
    if (it != entries_.end()) {
        strike_off(it->second.files_journal_id);
        entries_.erase(it);
    }
    return 0;
}

// The detail recorded by the latest fail for this code takes the place of the generic text.
text PppdDialup::error_text(int code) {
    std::lock_guard lock(mutex_);
    const auto it = details_.find(code);
    return it != details_.end() ? it->second : ras_error_text(code);
}

// A failed read, from a bad interface name or missing counters, gives nothing. GetPerfStats then
// returns nothing and ResetPerfStats uses zero counters.
std::optional<InterfaceCounters> PppdDialup::counters_of(const Connection& c) const {
    return read_interface_counters(settings_.net_class_dir, c.up.interface);
}

// The caller holds mutex_. Only Connected connections are returned, so a Failed one has no stats
// or projection.
const PppdDialup::Connection* PppdDialup::connected(RasHandle handle) const {
    const auto it = connections_.find(handle);
    if (it == connections_.end() || it->second->phase != Connection::Phase::Connected) {
        return nullptr;
    }
    return it->second.get();
}

// Example: counters of 5000 sent and 8000 received against a baseline of 1000 and 2000 give 4000
// and 6000. The third value is the number of milliseconds since the connection came up.
std::optional<PerfStats> PppdDialup::GetPerfStats(RasHandle handle) {
    std::lock_guard lock(mutex_);
    const Connection* found = connected(handle);
    if (!found) {
        return std::nullopt;
    }
    const Connection& c = *found;
    const auto now = counters_of(c);
    if (!now) {
        return std::nullopt;
    }
    const auto up =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c.connected_at);
    return PerfStats{minus(now->tx_bytes, c.baseline.tx_bytes),
                     minus(now->rx_bytes, c.baseline.rx_bytes),
                     static_cast<std::uint64_t>(up.count())};
}

// Only Connected connections get a new baseline. A counter that cannot be read sets it to zero.
void PppdDialup::ResetPerfStats() {
    std::lock_guard lock(mutex_);
    for (auto& [h, c] : connections_) {
        if (c->phase == Connection::Phase::Connected) {
            c->baseline = counters_of(*c).value_or(InterfaceCounters{});
        }
    }
}

std::optional<IpProjection> PppdDialup::GetProjection(RasHandle handle) {
    std::lock_guard lock(mutex_);
    const Connection* c = connected(handle);
    if (!c) {
        return std::nullopt;
    }
    std::string servers;
    for (const auto& server : c->up.dns_servers) {
        servers += (servers.empty() ? "" : ",") + server;
    }
    return IpProjection{from_utf8(c->up.local_address), from_utf8(c->up.remote_address),
                        from_utf8(c->up.interface), from_utf8(servers)};
}

// Gives -1 for an unknown handle. A Failed connection keeps its pid until it is hung up.
pid_t PppdDialup::process_of(RasHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    return it == connections_.end() ? -1 : it->second->pid;
}

}  // namespace qor::linux_impl
