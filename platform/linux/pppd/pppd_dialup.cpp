#include "platform/linux/pppd/pppd_dialup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/pppd/pppd_exit_status.h"
#include "platform/linux/pppd/pppd_log.h"
#include "platform/linux/pppd/pppd_option_quoting.h"
#include "platform/linux/pppd/pppd_peer_file.h"
#include "platform/linux/pppd/pppd_up_script.h"
#include "platform/linux/process_group.h"
#include "platform/ras_error_text.h"

namespace qor::linux_impl {

namespace {
const std::string kUpScript = "qor-ip-up";

std::string peer_name(const std::string& n) {
    return n + ".peer";
}
std::string secret_name(const std::string& n) {
    return n + ".secret";
}
std::string lac_config_name(const std::string& n) {
    return n + ".l2tp.conf";
}
std::string log_name(const std::string& n) {
    return n + ".log";
}
std::string up_name(const std::string& n) {
    return n + ".up";
}
std::string pid_name(const std::string& n) {
    return n + ".pid";
}
std::string control_name(const std::string& n) {
    return n + ".l2tp-control";
}
std::string xl2tpd_pid_name(const std::string& n) {
    return n + ".xl2tpd.pid";
}

std::uint64_t minus(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}
}  // namespace

struct PppdDialup::Connection {
    enum class Phase { Dialling, Connected, Ended };
    RasHandle handle = 0;
    std::string name;
    pid_t pid = -1;
    bool l2tp = false;
    Phase phase = Phase::Dialling;
    int error = 0;
    bool exited = false;
    bool hanging_up = false;
    bool control_pending = false;
    Clock::time_point control_deadline;
    DialNotify notify;
    UpNotice up;
    Clock::time_point connected_at;
    InterfaceCounters baseline;
};

PppdDialup::PppdDialup(EventLoop& loop, PppdSettings settings)
    : loop_(loop), settings_(std::move(settings)), folder_(settings_.phonebook_dir) {
    if (folder_.ok()) {
        remove_leftovers();
        folder_.write_file(kUpScript, pppd_up_script(folder_.path()), 0700);
    }
    watcher_ = std::thread([this] { watch(); });
}

PppdDialup::~PppdDialup() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    std::vector<RasHandle> handles;
    for (const auto& [h, c] : connections_) {
        handles.push_back(h);
    }
    for (RasHandle h : handles) {
        DisconnectEx(h, 1000, false);
    }
    for (const auto& [name, entry] : entries_) {
        remove_entry_files(name);
    }
}

int PppdDialup::fail(int code, const std::string& detail) {
    std::lock_guard lock(mutex_);
    details_[code] = from_utf8(detail);
    return code;
}

int PppdDialup::bad_server_address() {
    return fail(ras_error::InvalidParameter,
                "The server address is neither an IPv4 address nor a host name.");
}

int PppdDialup::folder_error(int err) {
    const std::string detail =
        "The phonebook folder " + folder_.path() + " cannot be used: " + std::strerror(err) + ".";
    if (err == EACCES || err == EPERM) {
        return fail(ras_error::AccessDenied, detail + " Dialling needs root rights.");
    }
    return fail(ras_error::CannotOpenPhonebook, detail);
}

void PppdDialup::remove_leftovers() {
    for (const std::string& name : folder_.names()) {
        const bool pid_file = name.size() > 4 && name.compare(name.size() - 4, 4, ".pid") == 0;
        std::string content;
        if (pid_file && folder_.read_file(name, content)) {
            // Only a process still running one of this folder's files is ours to end.
            const pid_t pid = static_cast<pid_t>(std::atol(content.c_str()));
            if (pid > 1 && command_line_of(pid).find(folder_.path() + "/") != std::string::npos) {
                signal_group(pid, SIGTERM);
            }
        }
        folder_.remove(name);
    }
}

void PppdDialup::remove_entry_files(const std::string& name) {
    folder_.remove(peer_name(name));
    folder_.remove(secret_name(name));
    folder_.remove(lac_config_name(name));
    folder_.remove(log_name(name));
}

void PppdDialup::remove_connection_files(const std::string& name) {
    folder_.remove(up_name(name));
    folder_.remove(up_name(name) + ".tmp");
    folder_.remove(pid_name(name));
    folder_.remove(control_name(name));
    folder_.remove(xl2tpd_pid_name(name));
}

int PppdDialup::PutAllEntryProps(text_view name_text, const RasEntry& entry) {
    if (!is_safe_entry_name(name_text)) {
        return ras_error::InvalidName;
    }
    if (!folder_.ok()) {
        return folder_error(folder_.error());
    }
    const std::string name = to_utf8(name_text);
    PeerPaths paths;
    paths.secret_file = folder_.path_of(secret_name(name));
    paths.up_file = folder_.path_of(up_name(name));
    paths.log_file = folder_.path_of(log_name(name));
    paths.up_script = folder_.path_of(kUpScript);
    paths.pptp_program = settings_.pptp_program;
    paths.link_name = "qor-" + name;
    if (!is_plain_path(folder_.path()) || !is_plain_path(settings_.pptp_program)) {
        return fail(ras_error::CannotOpenPhonebook,
                    "The phonebook folder and the pptp program need plain paths (letters, digits, "
                    "'.', '_', '-', '/').");
    }
    const auto options = pppd_peer_options(entry, paths);
    if (!options) {
        return bad_server_address();
    }
    if (is_l2tp(entry)) {
        const auto config =
            xl2tpd_lac_config(name, entry.LocalPhoneNumber, folder_.path_of(peer_name(name)));
        if (!config) {
            return bad_server_address();
        }
        if (int e = folder_.write_file(lac_config_name(name), *config); e != 0) {
            return folder_error(e);
        }
    }
    if (int e = folder_.write_file(peer_name(name), *options); e != 0) {
        return folder_error(e);
    }
    std::lock_guard lock(mutex_);
    Entry& stored = entries_[name];
    stored.props = entry;
    stored.props.UserName.clear();
    stored.props.Password.clear();
    return 0;
}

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
        return fail(ras_error::InvalidParameter,
                    "The user name or password is empty, longer than 255 bytes or holds control "
                    "characters.");
    }
    if (int e = folder_.write_file(secret_name(name), *secret); e != 0) {
        return folder_error(e);
    }
    std::lock_guard lock(mutex_);
    entries_[name] = copy;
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

int PppdDialup::ConnectEx(const DialParams& params, RasHandle& handle, DialNotify notify) {
    const std::string name = to_utf8(params.EntryName);
    bool l2tp = false;
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(name);
        if (it == entries_.end()) {
            return ras_error::CannotFindPhonebookEntry;
        }
        l2tp = is_l2tp(it->second.props);
        for (const auto& [h, c] : connections_) {
            if (c->name == name && c->phase != Connection::Phase::Ended) {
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
        return fail(ras_error::InvalidParameter,
                    "The user name or password is empty, longer than 255 bytes or holds control "
                    "characters.");
    }
    if (int e = folder_.write_file(secret_name(name), *secret); e != 0) {
        return folder_error(e);
    }
    remove_connection_files(name);
    // pppd appends to its log: each dial starts an empty one, created here owner-only (pppd
    // would make it readable by all) so that only this dial's lines are read.
    folder_.remove(log_name(name));
    if (int e = folder_.write_file(log_name(name), ""); e != 0) {
        return folder_error(e);
    }
    std::vector<std::string> argv;
    if (l2tp) {
        if (int e = folder_.make_fifo(control_name(name)); e != 0) {
            return folder_error(e);
        }
        argv = {settings_.xl2tpd_program,
                "-D",
                "-c",
                folder_.path_of(lac_config_name(name)),
                "-C",
                folder_.path_of(control_name(name)),
                "-p",
                folder_.path_of(xl2tpd_pid_name(name))};
    } else {
        argv = {settings_.pppd_program, "file", folder_.path_of(peer_name(name))};
    }
    const StartResult started = start_in_own_group(argv);
    if (started.pid < 0) {
        return fail(ras_error::DeviceNotReady,
                    "Cannot start " + argv[0] + ": " + std::strerror(started.error) + ".");
    }
    folder_.write_file(pid_name(name), std::to_string(started.pid) + "\n");

    auto c = std::make_unique<Connection>();
    c->name = name;
    c->pid = started.pid;
    c->l2tp = l2tp;
    c->notify = std::move(notify);
    c->control_pending = l2tp;
    c->control_deadline =
        Clock::now() + std::chrono::milliseconds(settings_.control_pipe_timeout_ms);
    std::vector<std::function<void()>> deliveries;
    {
        std::lock_guard lock(mutex_);
        c->handle = next_handle_++;
        handle = c->handle;
        queue(*c, {RASCS_OpenPort, 0}, deliveries);
        queue(*c, {RASCS_ConnectDevice, 0}, deliveries);
        connections_[c->handle] = std::move(c);
    }
    for (auto& d : deliveries) {
        loop_.post(std::move(d));
    }
    wake_.notify_all();
    return 0;
}

void PppdDialup::queue(const Connection& c, DialNotification note,
                       std::vector<std::function<void()>>& deliveries) {
    if (c.notify) {
        deliveries.push_back([notify = c.notify, note] { notify(note); });
    }
}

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

void PppdDialup::finish(Connection& c, int error, std::vector<std::function<void()>>& deliveries) {
    const bool was_connected = c.phase == Connection::Phase::Connected;
    c.phase = Connection::Phase::Ended;
    c.error = error;
    remove_connection_files(c.name);
    if (c.hanging_up) {
        return;
    }
    if (was_connected || error == 0) {
        queue(c, {RASCS_Disconnected, 0}, deliveries);
    } else {
        queue(c, {RASCS_Authenticate, error}, deliveries);
    }
}

void PppdDialup::step(Connection& c, std::vector<std::function<void()>>& deliveries) {
    if (c.phase == Connection::Phase::Ended || c.hanging_up) {
        return;
    }
    if (c.control_pending) {
        // xl2tpd opens its control pipe once it runs; until then an open for writing fails at
        // once instead of blocking, and the dial gives up after the configured time.
        const int fd = ::open(folder_.path_of(control_name(c.name)).c_str(),
                              O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const std::string command = "c " + c.name + "\n";
            const bool written =
                ::write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size());
            ::close(fd);
            c.control_pending = !written;
        }
        if (c.control_pending && Clock::now() > c.control_deadline) {
            signal_group(c.pid, SIGKILL);
            details_[ras_error::VpnFailed] = u"xl2tpd did not accept the call on its control pipe.";
            finish(c, ras_error::VpnFailed, deliveries);
            return;
        }
    }
    const ExitState exit = poll_exit(c.pid);
    if (exit.exited) {
        c.exited = true;
        // Whatever it started (pptp, pppd under xl2tpd) goes with it.
        signal_group(c.pid, SIGKILL);
        int error = 0;
        if (c.phase == Connection::Phase::Dialling) {
            if (exit.signalled) {
                error = kRasErrorForKilledPppd;
            } else if (c.l2tp) {
                error = ras_error::VpnFailed;
            } else {
                std::string log;
                folder_.read_file(log_name(c.name), log);
                error = ras_error_for_pppd_end(exit.code, log);
            }
        }
        finish(c, error, deliveries);
        return;
    }
    if (c.phase == Connection::Phase::Dialling && c.l2tp && !c.control_pending) {
        if (const int error = l2tp_pppd_end(c); error != 0) {
            // xl2tpd stays for further calls; this dial is over, so it goes with its group.
            signal_group(c.pid, SIGTERM);
            finish(c, error, deliveries);
            return;
        }
    }
    if (c.phase == Connection::Phase::Dialling) {
        std::string content;
        UpNotice notice;
        if (folder_.read_file(up_name(c.name), content) && parse_up_notice(content, notice)) {
            c.up = notice;
            c.phase = Connection::Phase::Connected;
            c.connected_at = Clock::now();
            queue(c, {RASCS_Authenticate, 0}, deliveries);
            queue(c, {RASCS_Projected, 0}, deliveries);
            queue(c, {RASCS_Connected, 0}, deliveries);
        }
    }
}

int PppdDialup::l2tp_pppd_end(const Connection& c) {
    std::string log;
    if (!folder_.read_file(log_name(c.name), log) || log.empty()) {
        return 0;  // its pppd has not started yet
    }
    // A refusal ends the dial as soon as pppd reports it; xl2tpd would not pass it on.
    if (pppd_log_shows_auth_failure(log)) {
        return ras_error::AuthenticationFailure;
    }
    // pppd logged, so it ran; with nothing left below xl2tpd it has ended without the link.
    return descendants_of(c.pid).empty() ? ras_error::VpnFailed : 0;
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
        default:
            // A connection that ended is no longer known to the service.
            return {};
    }
}

int PppdDialup::DisconnectEx(RasHandle handle, int wait_ms, bool events) {
    pid_t pid = -1;
    bool exited = false;
    DialNotify notify;
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(handle);
        if (it == connections_.end()) {
            return ras_error::InvalidHandle;
        }
        Connection& c = *it->second;
        c.hanging_up = true;
        pid = c.pid;
        exited = c.exited;
        notify = c.notify;
    }
    if (!exited) {
        signal_group(pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (poll_exit(pid).exited) {
                    break;
                }
            }
            if (Clock::now() >= deadline) {
                // It would not go in time: end it and everything it started for good.
                signal_group(pid, SIGKILL);
                std::lock_guard lock(mutex_);
                for (int i = 0; i < 100 && !poll_exit(pid).exited; ++i) {
                    ::usleep(10000);
                }
                break;
            }
            ::usleep(10000);
        }
        // pptp or an xl2tpd child that outlived its parent still belongs to the group.
        signal_group(pid, SIGKILL);
    }
    std::string name;
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(handle);
        name = it->second->name;
        connections_.erase(it);
    }
    remove_connection_files(name);
    if (events && notify) {
        loop_.post([notify] { notify({RASCS_Disconnected, 0}); });
    }
    return 0;
}

int PppdDialup::ValidateName(text_view name) {
    if (!is_safe_entry_name(name)) {
        return ras_error::InvalidName;
    }
    const std::string n = to_utf8(name);
    std::lock_guard lock(mutex_);
    return entries_.count(n) || folder_.exists(peer_name(n)) ? ras_error::AlreadyExists : 0;
}

std::vector<ActiveConnection> PppdDialup::GetConnection() {
    std::lock_guard lock(mutex_);
    std::vector<ActiveConnection> active;
    for (const auto& [h, c] : connections_) {
        if (c->phase != Connection::Phase::Ended) {
            active.push_back({from_utf8(c->name), h});
        }
    }
    return active;
}

int PppdDialup::DeletePhonebook(text_view name_text) {
    if (!is_safe_entry_name(name_text)) {
        return ras_error::InvalidName;
    }
    const std::string name = to_utf8(name_text);
    std::lock_guard lock(mutex_);
    const bool known = entries_.erase(name) > 0;
    if (!known && !folder_.exists(peer_name(name))) {
        return ras_error::CannotFindPhonebookEntry;
    }
    // A running pppd has read its files already; removing them ends nothing.
    remove_entry_files(name);
    return 0;
}

text PppdDialup::error_text(int code) {
    std::lock_guard lock(mutex_);
    const auto it = details_.find(code);
    return it != details_.end() ? it->second : ras_error_text(code);
}

std::optional<InterfaceCounters> PppdDialup::counters_of(const Connection& c) const {
    return read_interface_counters(settings_.net_class_dir, c.up.interface);
}

const PppdDialup::Connection* PppdDialup::connected(RasHandle handle) const {
    const auto it = connections_.find(handle);
    if (it == connections_.end() || it->second->phase != Connection::Phase::Connected) {
        return nullptr;
    }
    return it->second.get();
}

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
    return IpProjection{from_utf8(c->up.local_address), from_utf8(c->up.remote_address)};
}

pid_t PppdDialup::process_of(RasHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    return it == connections_.end() ? -1 : it->second->pid;
}

}  // namespace qor::linux_impl
