/*
 * Picks the main-table route the kernel would use for the server and, when that is the default
 * route, copies it into a single-host route through the same gateway and interface. It also turns
 * the server text into one IPv4 address, and an address back into dotted text.
 */
#include "platform/linux/pppd/server_host_route.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qor::linux_impl {

namespace {
// 254 is the kernel's main routing table; rows with table 0 are counted as main too.
constexpr std::uint32_t kMainTable = 254;

bool in_main_table(const ForwardRow& row) {
    return row.table == 0 || row.table == kMainTable;
}

bool covers(const ForwardRow& row, ipv4_address address) {
    return (address & row.mask) == row.destination;
}

// The route the kernel would take to `address` in the main table: longest prefix first, then
// the lowest metric.
const ForwardRow* best_route(const std::vector<ForwardRow>& table, ipv4_address address) {
    const ForwardRow* best = nullptr;
    int best_length = -1;
    for (const ForwardRow& row : table) {
        const auto length = mask_prefix_length(row.mask);
        // A mask with no prefix length is skipped, as is a row from another table or one whose
        // network does not hold the address.
        if (!length || !in_main_table(row) || !covers(row, address)) {
            continue;
        }
        // best is set whenever lengths tie, since best_length starts at -1 and every accepted row
        // has a length of 0 or more. Example: a /24 covering the server beats the /0 default at
        // any metric, and of two defaults the lower metric wins.
        if (*length > best_length || (*length == best_length && row.metric < best->metric)) {
            best = &row;
            best_length = *length;
        }
    }
    return best;
}
}  // namespace

std::optional<ForwardRow> server_host_route(const std::vector<ForwardRow>& table,
                                            ipv4_address server) {
    const ForwardRow* route = best_route(table, server);
    // Only the default route is replaced by the tunnel; any other way to the server stays.
    if (route == nullptr || route->mask != 0) {
        return std::nullopt;
    }
    ForwardRow host = *route;
    host.destination = server;
    // All ones in any byte order, so the copy matches the server alone.
    host.mask = 0xFFFFFFFFu;
    return host;
}

std::optional<ipv4_address> server_ipv4_address(text_view server) {
    const std::string name = to_utf8(server);
    in_addr literal{};
    if (::inet_pton(AF_INET, name.c_str(), &literal) == 1) {
        return literal.s_addr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    // Only the first result is used; it stays in network byte order, as inet_pton gives it.
    const ipv4_address address =
        reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
}

std::string dotted_ipv4(ipv4_address address) {
    in_addr a{};
    a.s_addr = address;
    char out[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, out, sizeof out);
    return out;
}

}  // namespace qor::linux_impl
