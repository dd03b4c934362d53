#pragma once
// One VPN protocol under pppd. The dial-up layer keeps what every protocol shares: the peer and
// secret files, the up script, the supervision of one process group per dial, and the counters.
// A transport adds what its protocol alone knows: the options that carry pppd's frames to the
// server, the files it keeps beside the peer file, the command the layer starts and supervises,
// the step that sets the call going once that command runs, and how a failed dial shows.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dialup.h"
#include "platform/linux/pppd/pppd_settings.h"
#include "platform/linux/private_folder.h"
#include "platform/linux/process_group.h"

namespace qor::linux_impl {

// What a transport works with: the layer's settings, its phonebook folder and one entry's name.
// The layer outlives every transport it makes.
struct TransportContext {
    const PppdSettings& settings;
    PrivateFolder& folder;
    std::string entry;
};

// A file a protocol keeps beside the entry's peer file.
struct EntryFile {
    std::string name;  // in the phonebook folder
    std::string content;
};

// What a protocol adds to an entry, or the code and text of why it cannot be written.
struct TransportEntry {
    int error = 0;
    std::string detail;
    std::string peer_options;  // lines at the head of the peer file
    std::vector<EntryFile> files;
};

// Where a dial goes: the entry's server, and its IPv4 address as the layer looked it up (empty
// when it has none), so that the tunnel and the route kept for it agree.
struct DialTarget {
    text server;
    std::string address;
};

// An undecided dial whose command still runs, as its transport sees it.
struct DialCheck {
    int error = 0;       // 0 while the dial may still come up
    std::string detail;  // the text for `error`; empty for the standard one
    // The command no longer answers, so its group is killed instead of asked to end.
    bool unresponsive = false;
};

class PppdTransport {
public:
    explicit PppdTransport(TransportContext context) : context_(std::move(context)) {}
    virtual ~PppdTransport() = default;
    PppdTransport(const PppdTransport&) = delete;
    PppdTransport& operator=(const PppdTransport&) = delete;

    // The protocol's part of the entry for `server`, which comes from the user or a back end:
    // every value that reaches a file or a command line must be checked here.
    virtual TransportEntry entry(text_view server) const = 0;
    // The names of the files entry() produces, so that they go with the entry.
    virtual std::vector<std::string> entry_files() const { return {}; }
    // The names of a dial's own files besides the common ones; they go when it ends.
    virtual std::vector<std::string> dial_files() const { return {}; }
    // Readies what the command needs, just before it starts. 0 or an errno value.
    virtual int prepare(const DialTarget& /*target*/) { return 0; }
    // The program and its arguments, started in a process group of their own.
    virtual std::vector<std::string> command() const = 0;
    // Called on every watcher tick while the dial is undecided and its command runs.
    virtual DialCheck check(pid_t leader) = 0;
    // The processes a hang-up ends first and waits for: the pppd of the dial, so that it puts
    // the routes back and says goodbye to the server while what carries it still runs.
    virtual std::vector<pid_t> first_to_end(pid_t leader) const { return {leader}; }
    // The error code of a dial whose command ended before the link came up.
    virtual int code_for_exit(const ExitState& exit) const = 0;

protected:
    std::string path_of(const std::string& name) const { return context_.folder.path_of(name); }
    // What pppd has logged in this dial so far.
    std::string pppd_log() const;

    TransportContext context_;
};

// The transport of the protocol `entry` dials.
std::unique_ptr<PppdTransport> make_pppd_transport(const RasEntry& entry, TransportContext context);

// The answer of every transport to a server address that may not reach pppd or its helpers.
TransportEntry unusable_server();

}  // namespace qor::linux_impl
