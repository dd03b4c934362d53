#pragma once
// The dial-up service over pppd: phonebook entries are peer option files in a private folder,
// and each entry's protocol comes from its transport (PPTP through pptp-linux as pppd's pty,
// L2TP through an xl2tpd LAC). A watcher thread follows each dial's process group to its ip-up
// notification, its transport's verdict or its exit, and posts the resulting states to the
// window thread.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dialup.h"
#include "platform/event_loop.h"
#include "platform/host_journal.h"
#include "platform/linux/pppd/ppp_interface_stats.h"
#include "platform/linux/pppd/pppd_settings.h"
#include "platform/linux/pppd/pppd_transport.h"
#include "platform/linux/private_folder.h"
#include "platform/routing_table.h"

namespace qor::linux_impl {

class PppdDialup : public Dialup {
public:
    // The route that keeps each dial's server off the tunnel goes into `routing`, which outlives
    // the layer. Every change the layer makes to the host (that route, the processes it starts,
    // the files it writes) goes into `journal` before it is made, and is struck off once
    // undone; without one the layer keeps a journal of its own beside the phonebook folder. The
    // layer never touches another process's files or processes: what a killed process left is
    // undone by the journal replay at a later start, from that process's journal.
    PppdDialup(EventLoop& loop, PppdSettings settings, RoutingTable& routing,
               HostJournal* journal = nullptr);
    ~PppdDialup() override;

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

    // The process group leader of a dial (pppd, or xl2tpd for L2TP); -1 when unknown.
    pid_t process_of(RasHandle handle);

private:
    struct Entry {
        RasEntry props;
        text user;
        text password;
        std::uint64_t files_journal_id = 0;  // the entry's files, written down
    };
    struct Connection;
    using Clock = std::chrono::steady_clock;

    int fail(int code, const std::string& detail);
    int folder_error(int err);
    // Writes a change down before it is made; its id, or 0 when it could not be written.
    std::uint64_t note(const std::string& facility, const std::string& undo);
    void strike_off(std::uint64_t& id);
    // The names of an entry's files and of a dial's own files, for the journal.
    std::vector<std::string> entry_file_names(const std::string& name,
                                              const PppdTransport& transport) const;
    std::vector<std::string> dial_file_names(const std::string& name,
                                             const PppdTransport& transport) const;
    std::unique_ptr<PppdTransport> transport_for(const RasEntry& entry, const std::string& name);
    void remove_entry_files(const std::string& name, const PppdTransport& transport);
    void remove_dial_files(const std::string& name, const PppdTransport& transport);
    void watch();
    void step(Connection& c, std::vector<std::function<void()>>& deliveries);
    void finish(Connection& c, int error, std::vector<std::function<void()>>& deliveries);
    void queue(const Connection& c, DialNotification note,
               std::vector<std::function<void()>>& deliveries);
    std::optional<InterfaceCounters> counters_of(const Connection& c) const;
    // The host route to `server` through the present default gateway, when the tunnel's default
    // route would otherwise swallow the tunnel's own packets; the row added, or nothing. Adding
    // and removing it are the two places where the layer changes the host's routes.
    // The caller holds mutex_.
    // The route is written down in the journal before it is added (`journal_id`).
    std::optional<ForwardRow> add_server_route(ipv4_address server, std::uint64_t& journal_id);
    void remove_server_route(Connection& c);
    bool route_present(const ForwardRow& row);
    // Ends a dial's processes in order (its pppd, then what carries it), each wait bounded.
    void end_processes(Connection& c, int wait_ms);
    // The connection behind `handle` while it is up; null otherwise. The caller holds mutex_.
    const Connection* connected(RasHandle handle) const;

    EventLoop& loop_;
    PppdSettings settings_;
    RoutingTable& routing_;
    std::unique_ptr<HostJournal> own_journal_;
    HostJournal& journal_;
    PrivateFolder folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Entry> entries_;
    std::map<RasHandle, std::unique_ptr<Connection>> connections_;
    std::map<int, text> details_;
    RasHandle next_handle_ = 1;
    std::thread watcher_;
};

}  // namespace qor::linux_impl
