#pragma once
// The dial-up networking service as the connection logic sees it: a phonebook of VPN entries,
// stored credentials, asynchronous dials with state notifications, status, hang-up, the list of
// active connections and the traffic counters. Results follow the remote-access conventions:
// 0 is success, anything else a dial-up error code whose text `error_text` gives.
//
// The component classes the connection code holds (entry editor, dialler, statistics reader)
// live in platform/ras_components.h and call this interface.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "util/text.h"

namespace qor {

// Connection handle; 0 means none.
using RasHandle = std::uint32_t;

// Connection states and codes the callers test for.
inline constexpr int RASCS_Connected = 8192;
inline constexpr int RASCS_Disconnected = 8193;
// What a status query reports when it cannot tell (no handle, connection gone).
inline constexpr int RAS_UnknownState = 601;
// Intermediate states of a dial, reported before it decides.
inline constexpr int RASCS_OpenPort = 0;
inline constexpr int RASCS_ConnectDevice = 2;
inline constexpr int RASCS_Authenticate = 6;
inline constexpr int RASCS_Projected = 18;

// Error codes produced by the dial-up layers.
namespace ras_error {
inline constexpr int AccessDenied = 5;       // no rights to dial or to write the phonebook
inline constexpr int InvalidParameter = 87;  // a value that cannot be used safely
inline constexpr int InvalidName = 123;      // an unusable entry name
inline constexpr int AlreadyExists = 183;    // ValidateName: an entry of that name exists
inline constexpr int InvalidHandle = 6;      // no such connection
inline constexpr int PortAlreadyOpen = 602;
inline constexpr int PortDisconnected = 619;
inline constexpr int CannotOpenPhonebook = 621;
inline constexpr int CannotFindPhonebookEntry = 623;
inline constexpr int CannotLoadString = 626;
inline constexpr int RemoteDisconnectedEarly = 628;
inline constexpr int DeviceNotReady = 633;  // also: the kernel has no PPP support
inline constexpr int NoAnswer = 678;
inline constexpr int AuthenticationFailure = 691;
inline constexpr int PppTimeout = 718;
inline constexpr int PppNoProtocols = 720;
inline constexpr int PppLcpTerminated = 734;
inline constexpr int DialAlreadyInProgress = 756;
inline constexpr int VpnFailed = 800;
inline constexpr int AuthServerTimeout = 930;
}  // namespace ras_error

// Values of the entry properties.
enum class VpnStrategy : int { vpnDefault = 0, vpnPptpOnly = 1, vpnL2tpOnly = 3 };
enum class EntryType : int { typePhone = 1, typeVNP = 2 };
enum class EncryptionType : int { encryptNone = 0, encryptOptional = 3, encrypt128bit = 2 };
enum class FramingProtocol : int { PPP = 1 };
enum class DialMode : int { DialAll = 1 };

// A phonebook entry as the entry editor builds it. Field names are the editor's properties.
struct RasEntry {
    int PBLocation = 1;  // 1 = the all-users phonebook
    text DeviceName;     // "WAN Miniport (PPTP)", "WAN Miniport (L2TP)" or their Chinese names
    qor::VpnStrategy VpnStrategy = qor::VpnStrategy::vpnDefault;
    text DeviceType;  // "vpn"
    qor::EntryType PType = qor::EntryType::typeVNP;
    text LocalPhoneNumber;  // the VPN server's address
    text UserName;
    text Password;
    bool bNetTCPIP = true;
    bool bHeaderCompression = true;
    bool bRemoteDefaultGateway = true;
    text IPAddress = u"0.0.0.0";
    text DNSAddress = u"0.0.0.0";
    text DNSAltAddress = u"0.0.0.0";
    text WINSAddress = u"0.0.0.0";
    text WINSAltAddress = u"0.0.0.0";
    qor::FramingProtocol FramingProtocol = qor::FramingProtocol::PPP;
    qor::DialMode DialMode = qor::DialMode::DialAll;
    int IdleDisconnectSeconds = 0;  // 0 = idle disconnect disabled
    bool bPreviewUserPw = false;
    bool bPreviewPhoneNumber = false;
    bool bRequireDataEncryption = false;
    bool bPromoteAlternates = false;
    bool bRequireEncryptedPassword = false;
    bool bSoftwareCompression = false;
    bool bCustom = false;
    qor::EncryptionType EncryptionType = qor::EncryptionType::encryptNone;
    bool bRequirePAP = false;
    bool bRequireCHAP = false;
    bool bRequireMsCHAP = false;
    bool bRequireMsCHAP2 = false;

    // Every property back to the PPP defaults (TCP/IP only, header compression, remote default
    // gateway, addresses 0.0.0.0, PPP framing, dial-all, no idle disconnect, all else off).
    void PPPDefault() { *this = RasEntry{}; }
};

// Which VPN protocol an entry dials, from its strategy.
inline bool is_l2tp(const RasEntry& entry) {
    return entry.VpnStrategy == VpnStrategy::vpnL2tpOnly;
}

// The dialler's parameters: entry and credentials.
struct DialParams {
    text EntryName;
    text UserName;
    text Password;
};

// One active connection (`GetConnection`).
struct ActiveConnection {
    text EntryName;
    RasHandle handle = 0;
};

// Result of a status query (`CurrentStatusEx`): `result` 0 when the query succeeded, then
// `state` is the connection state and `error` a dial-up error code or 0.
struct ConnectStatus {
    int result = ras_error::InvalidHandle;
    int state = RAS_UnknownState;
    int error = 0;
};

// Bytes since the counters were last reset, and how long the connection has been up.
struct PerfStats {
    std::uint64_t BytesXmited = 0;
    std::uint64_t BytesRcved = 0;
    std::uint64_t ConnectDurationMs = 0;
};

// IP projection of a connected dial: the addresses the server handed out.
struct IpProjection {
    text client_address;
    text server_address;
    text interface_name;  // the link's network interface; empty when the service has none
    text dns_servers;     // the servers the far end assigned, comma-separated; may be empty
};

// A dial notification: either a state (error 0) or an error code that ends the dial.
struct DialNotification {
    int state = 0;
    int error = 0;
};
using DialNotify = std::function<void(const DialNotification&)>;

class Dialup {
public:
    virtual ~Dialup() = default;

    // --- phonebook (entry editor)
    // Creates or replaces the entry `name` in the phonebook `entry.PBLocation` names.
    virtual int PutAllEntryProps(text_view name, const RasEntry& entry) = 0;
    // Stores the credentials for the entry; an empty password is left as it was.
    virtual int PutDialProps(text_view name, text_view user, text_view password) = 0;
    // The stored properties of the entry `name` into `out` (without credentials, which only
    // PutDialProps stores); CannotFindPhonebookEntry when there is no such entry.
    virtual int GetEntryProps(text_view name, RasEntry& out) = 0;

    // --- dialler
    // Fills user name and password from what PutDialProps stored for `entry`.
    virtual int GetDialParams(text_view entry, DialParams& out) = 0;
    // Starts an asynchronous dial. 0: started, `handle` set, and from then on every change of
    // state is delivered to `notify` on the window thread (EventLoop::post), never from inside
    // this call. Otherwise an error code; nothing is delivered.
    virtual int ConnectEx(const DialParams& params, RasHandle& handle, DialNotify notify) = 0;
    virtual ConnectStatus CurrentStatusEx(RasHandle handle) = 0;
    // Ends the connection, waiting up to `wait_ms` for the line to close. With `events` the
    // dial's notifier hears RASCS_Disconnected; a deliberate hang-up is never an error.
    virtual int DisconnectEx(RasHandle handle, int wait_ms, bool events) = 0;
    // 0 when the name is usable and no entry has it; AlreadyExists when an entry has it;
    // InvalidName when the name cannot be an entry name.
    virtual int ValidateName(text_view name) = 0;
    // The active connections, oldest first.
    virtual std::vector<ActiveConnection> GetConnection() = 0;
    // 0 when the entry was deleted, otherwise an error code.
    virtual int DeletePhonebook(text_view name) = 0;
    // The text of a dial-up error code or state.
    virtual text error_text(int code) = 0;

    // --- statistics
    virtual std::optional<PerfStats> GetPerfStats(RasHandle handle) = 0;
    // Every connection's byte counters start again from zero.
    virtual void ResetPerfStats() = 0;
    // The IP projection of a connected dial; nothing while it is not connected.
    virtual std::optional<IpProjection> GetProjection(RasHandle handle) = 0;
};

}  // namespace qor
