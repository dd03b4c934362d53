#pragma once
// The names under which qor-helperd serves the privileged facilities on the system bus, and the
// polkit actions that guard them. Client and helper both read them from here.

namespace qor::helper_bus {

inline constexpr const char* kService = "net.qorclient.Helper1";
inline constexpr const char* kPath = "/net/qorclient/Helper1";

inline constexpr const char* kDialupInterface = "net.qorclient.Helper1.Dialup";
inline constexpr const char* kRoutesInterface = "net.qorclient.Helper1.Routes";
inline constexpr const char* kDnsInterface = "net.qorclient.Helper1.Dns";
inline constexpr const char* kServicesInterface = "net.qorclient.Helper1.Services";
inline constexpr const char* kIpv6GuardInterface = "net.qorclient.Helper1.Ipv6Guard";
inline constexpr const char* kTunnelDnsInterface = "net.qorclient.Helper1.TunnelDns";

// Dial state changes of a connection, sent only to the bus name that dialled it:
// (u handle, i state, i error).
inline constexpr const char* kDialStateSignal = "DialState";

inline constexpr const char* kActionConnect = "net.qorclient.helper.connect";
inline constexpr const char* kActionRoutesDns = "net.qorclient.helper.routes-dns";
inline constexpr const char* kActionL2tp = "net.qorclient.helper.l2tp-preparation";

// The bus error of a refused authorisation; its message is the text the window shows with 5.
inline constexpr const char* kAccessDeniedError = "org.freedesktop.DBus.Error.AccessDenied";

}  // namespace qor::helper_bus
