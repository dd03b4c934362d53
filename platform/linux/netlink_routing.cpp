/*
 * Reads and changes the kernel's IPv4 routes, neighbours and interfaces over one rtnetlink socket
 * opened by the constructor. Queries build a request in a local buffer and pass it to dump(),
 * which feeds every reply message to a callback; the callback parses the message's attributes into
 * an Attributes table. Changes go through change_route() and acknowledged(), which wait for the
 * kernel's single answer. Each request takes the next sequence_ number, and replies are matched
 * against it and the socket's port id. Without a bound socket every call fails or returns nothing.
 */
#include "platform/linux/netlink_routing.h"

#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <array>
#include <map>
#include <vector>

namespace qor::linux_impl {

namespace {

// Holds attribute pointers indexed by type, 0 to N; types that never appeared stay null.
template <std::size_t N>
struct Attributes {
    std::array<const nlattr*, N + 1> table{};
    const nlattr* operator[](int type) const { return table[static_cast<std::size_t>(type)]; }
};

// Types above N are skipped rather than written past the table's end.
template <std::size_t N>
int collect_attribute(const nlattr* attr, void* data) {
    auto* attributes = static_cast<Attributes<N>*>(data);
    int type = mnl_attr_get_type(attr);
    if (type >= 0 && static_cast<std::size_t>(type) <= N) {
        attributes->table[static_cast<std::size_t>(type)] = attr;
    }
    return MNL_CB_OK;
}

// Attributes start after the netlink header plus header_size bytes of family header, e.g.
// sizeof(rtmsg) for routes.
template <std::size_t N>
Attributes<N> parse_attributes(const nlmsghdr& message, std::size_t header_size) {
    Attributes<N> attributes;
    mnl_attr_parse(&message, static_cast<unsigned>(header_size), collect_attribute<N>, &attributes);
    return attributes;
}

// A missing attribute, or one shorter than 4 bytes, gives fallback rather than a read past its
// payload.
std::uint32_t u32_or(const nlattr* attr, std::uint32_t fallback) {
    return attr != nullptr && mnl_attr_get_payload_len(attr) >= 4 ? mnl_attr_get_u32(attr)
                                                                  : fallback;
}

// Turns libmnl's C callback into a call of the std::function passed as data; returning OK keeps
// the dump going until its done message.
int forward_message(const nlmsghdr* message, void* data) {
    (*static_cast<const std::function<void(const nlmsghdr&)>*>(data))(*message);
    return MNL_CB_OK;
}

// Order matters: permanent or no-ARP wins over the failed bits, and NUD_NONE, which is zero, is
// caught only by equality after the bit tests. Reachable, stale, delay and probe end as Dynamic.
NeighbourType neighbour_type(std::uint16_t state) {
    if ((state & (NUD_PERMANENT | NUD_NOARP)) != 0) {
        return NeighbourType::Static;
    }
    if ((state & (NUD_FAILED | NUD_INCOMPLETE)) != 0) {
        return NeighbourType::Invalid;
    }
    if (state == NUD_NONE) {
        return NeighbourType::Other;
    }
    return NeighbourType::Dynamic;
}

}  // namespace

NetlinkRouting::NetlinkRouting() {
    socket_ = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC);
    // MNL_SOCKET_AUTOPID lets the kernel pick the port id that is read back below; a failed bind
    // closes the socket and leaves it null.
    if (socket_ != nullptr && mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) < 0) {
        mnl_socket_close(socket_);
        socket_ = nullptr;
    }
    if (socket_ != nullptr) {
        port_id_ = mnl_socket_get_portid(socket_);
    }
}

NetlinkRouting::~NetlinkRouting() {
    if (socket_ != nullptr) {
        mnl_socket_close(socket_);
    }
}

bool NetlinkRouting::dump(nlmsghdr* request, const MessageHandler& handler) {
    if (socket_ == nullptr) {
        return false;
    }
    // Sets the flags regardless of the caller, so every request here is a full dump.
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request->nlmsg_seq = ++sequence_;
    if (mnl_socket_sendto(socket_, request, request->nlmsg_len) < 0) {
        return false;
    }
    // Dumps come in pieces of up to 32 KiB; a smaller buffer would truncate them.
    std::vector<char> buffer(32768);
    for (;;) {
        ssize_t n = mnl_socket_recvfrom(socket_, buffer.data(), buffer.size());
        if (n < 0) {
            return false;
        }
        int result = mnl_cb_run(buffer.data(), static_cast<std::size_t>(n), request->nlmsg_seq,
                                port_id_, forward_message, const_cast<MessageHandler*>(&handler));
        // MNL_CB_STOP marks the dump's done message; MNL_CB_OK means more pieces follow.
        if (result == MNL_CB_STOP) {
            return true;
        }
        if (result < 0) {
            return false;
        }
    }
}

bool NetlinkRouting::acknowledged(nlmsghdr* request) {
    if (socket_ == nullptr) {
        return false;
    }
    request->nlmsg_seq = ++sequence_;
    if (mnl_socket_sendto(socket_, request, request->nlmsg_len) < 0) {
        return false;
    }
    // One read suffices: the kernel answers a change with one error message, 0 on success. On
    // failure, mnl_cb_run turns it into a negative return with errno set.
    std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
    ssize_t n = mnl_socket_recvfrom(socket_, buffer.data(), buffer.size());
    if (n < 0) {
        return false;
    }
    return mnl_cb_run(buffer.data(), static_cast<std::size_t>(n), request->nlmsg_seq, port_id_,
                      nullptr, nullptr) >= 0;
}

std::optional<std::vector<ForwardRow>> NetlinkRouting::forward_table() {
    std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
    nlmsghdr* request = mnl_nlmsg_put_header(buffer.data());
    request->nlmsg_type = RTM_GETROUTE;
    // Only the family is set; the zeroed header asks for every table, and the callback keeps the
    // main one.
    auto* header = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(rtmsg)));
    header->rtm_family = AF_INET;

    std::vector<ForwardRow> rows;
    bool ok = dump(request, [&rows](const nlmsghdr& message) {
        if (message.nlmsg_type != RTM_NEWROUTE) {
            return;
        }
        const auto* route = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(&message));
        auto attrs = parse_attributes<RTA_MAX>(message, sizeof(rtmsg));
        // rtm_table holds only 8 bits, so RTA_TABLE, which carries the full id, wins when present.
        std::uint32_t table = u32_or(attrs[RTA_TABLE], route->rtm_table);
        // The local and broadcast tables are the kernel's own bookkeeping, not routes anyone
        // chose; cached clones are not routes at all.
        if (route->rtm_family != AF_INET || table != RT_TABLE_MAIN ||
            (route->rtm_flags & RTM_F_CLONED) != 0) {
            return;
        }
        ForwardRow row;
        // No RTA_DST means destination 0 with prefix length 0, the default route.
        row.destination = u32_or(attrs[RTA_DST], 0);
        row.mask = mask_from_prefix_length(route->rtm_dst_len);
        row.next_hop = u32_or(attrs[RTA_GATEWAY], 0);
        row.interface_index = u32_or(attrs[RTA_OIF], 0);
        row.type = route->rtm_type;
        row.protocol = route->rtm_protocol;
        row.metric = u32_or(attrs[RTA_PRIORITY], 0);
        row.table = table;
        rows.push_back(row);
    });
    if (!ok) {
        return std::nullopt;
    }
    sort_forward_rows(rows);
    return rows;
}

bool NetlinkRouting::change_route(const ForwardRow& row, int message_type, unsigned flags) {
    auto prefix = mask_prefix_length(row.mask);
    if (!prefix) {
        return false;  // a mask with holes names no route the kernel can hold
    }
    std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
    nlmsghdr* request = mnl_nlmsg_put_header(buffer.data());
    request->nlmsg_type = static_cast<std::uint16_t>(message_type);
    // NLM_F_ACK asks for the answer acknowledged() reads; flags adds CREATE and EXCL for an add.
    request->nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags);
    auto* header = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(rtmsg)));
    header->rtm_family = AF_INET;
    header->rtm_dst_len = static_cast<unsigned char>(*prefix);
    // The table travels in RTA_TABLE below, which holds ids above 255.
    header->rtm_table = RT_TABLE_UNSPEC;
    header->rtm_protocol = static_cast<unsigned char>(row.protocol);
    // Type 0 in a row is sent as unicast.
    header->rtm_type =
        static_cast<unsigned char>(row.type != 0 ? row.type : std::uint32_t{RTN_UNICAST});
    if (message_type == RTM_DELROUTE) {
        header->rtm_scope = RT_SCOPE_NOWHERE;  // matches a route of any scope
    } else {
        // A gateway means the route reaches past the link; without one, the destination is on the
        // link itself.
        header->rtm_scope = row.next_hop != 0 ? RT_SCOPE_UNIVERSE : RT_SCOPE_LINK;
        if (header->rtm_protocol == 0) {
            header->rtm_protocol = RTPROT_BOOT;
        }
    }
    // Table 0 in a row means main.
    mnl_attr_put_u32(request, RTA_TABLE, row.table != 0 ? row.table : RT_TABLE_MAIN);
    mnl_attr_put_u32(request, RTA_DST, row.destination);
    if (row.next_hop != 0) {
        mnl_attr_put_u32(request, RTA_GATEWAY, row.next_hop);
    }
    // Without RTA_OIF the kernel chooses the interface.
    if (row.interface_index != kInterfaceChosenBySystem) {
        mnl_attr_put_u32(request, RTA_OIF, row.interface_index);
    }
    mnl_attr_put_u32(request, RTA_PRIORITY, row.metric);
    return acknowledged(request);
}

bool NetlinkRouting::add_route(const ForwardRow& row) {
    // NLM_F_EXCL makes the add fail if the route already exists, rather than replace it.
    return change_route(row, RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL);
}

bool NetlinkRouting::delete_route(const ForwardRow& row) {
    return change_route(row, RTM_DELROUTE, 0);
}

std::vector<NeighbourEntry> NetlinkRouting::neighbour_table() {
    std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
    nlmsghdr* request = mnl_nlmsg_put_header(buffer.data());
    request->nlmsg_type = RTM_GETNEIGH;
    auto* header = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ndmsg)));
    header->ndm_family = AF_INET;

    std::vector<NeighbourEntry> entries;
    dump(request, [&entries](const nlmsghdr& message) {
        if (message.nlmsg_type != RTM_NEWNEIGH) {
            return;
        }
        const auto* neighbour = static_cast<const ndmsg*>(mnl_nlmsg_get_payload(&message));
        auto attrs = parse_attributes<NDA_MAX>(message, sizeof(ndmsg));
        // Entries without a destination are skipped; the link-layer address is optional and stays
        // empty when absent.
        if (neighbour->ndm_family != AF_INET || attrs[NDA_DST] == nullptr) {
            return;
        }
        NeighbourEntry entry;
        entry.interface_index = static_cast<std::uint32_t>(neighbour->ndm_ifindex);
        entry.address = u32_or(attrs[NDA_DST], 0);
        if (const nlattr* lladdr = attrs[NDA_LLADDR]) {
            const auto* bytes = static_cast<const std::uint8_t*>(mnl_attr_get_payload(lladdr));
            entry.physical_address.assign(bytes, bytes + mnl_attr_get_payload_len(lladdr));
        }
        entry.type = neighbour_type(neighbour->ndm_state);
        entries.push_back(std::move(entry));
    });
    return entries;
}

// Three passes share by_index, which maps an interface index to its place in list: links, then
// IPv4 addresses, then default routes as gateways. Addresses or routes on an index the first pass
// didn't see are dropped.
std::vector<Adapter> NetlinkRouting::adapters() {
    std::vector<Adapter> list;
    std::map<std::uint32_t, std::size_t> by_index;
    {
        std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
        nlmsghdr* request = mnl_nlmsg_put_header(buffer.data());
        request->nlmsg_type = RTM_GETLINK;
        auto* header =
            static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ifinfomsg)));
        header->ifi_family = AF_UNSPEC;
        dump(request, [&](const nlmsghdr& message) {
            if (message.nlmsg_type != RTM_NEWLINK) {
                return;
            }
            const auto* link = static_cast<const ifinfomsg*>(mnl_nlmsg_get_payload(&message));
            auto attrs = parse_attributes<IFLA_MAX>(message, sizeof(ifinfomsg));
            Adapter adapter;
            adapter.index = static_cast<std::uint32_t>(link->ifi_index);
            // The name is taken only if libmnl validates it as a string attribute.
            if (const nlattr* name = attrs[IFLA_IFNAME];
                name != nullptr && mnl_attr_validate(name, MNL_TYPE_STRING) == 0) {
                adapter.name = from_utf8(mnl_attr_get_str(name));
            }
            by_index[adapter.index] = list.size();
            list.push_back(std::move(adapter));
        });
    }
    {
        std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
        nlmsghdr* request = mnl_nlmsg_put_header(buffer.data());
        request->nlmsg_type = RTM_GETADDR;
        auto* header =
            static_cast<ifaddrmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ifaddrmsg)));
        header->ifa_family = AF_INET;
        dump(request, [&](const nlmsghdr& message) {
            if (message.nlmsg_type != RTM_NEWADDR) {
                return;
            }
            const auto* address = static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(&message));
            auto attrs = parse_attributes<IFA_MAX>(message, sizeof(ifaddrmsg));
            auto found = by_index.find(address->ifa_index);
            // IFA_LOCAL is the interface's own address; on point-to-point links IFA_ADDRESS is the
            // peer, so it serves only as the fallback.
            const nlattr* local =
                attrs[IFA_LOCAL] != nullptr ? attrs[IFA_LOCAL] : attrs[IFA_ADDRESS];
            if (address->ifa_family != AF_INET || found == by_index.end() || local == nullptr) {
                return;
            }
            list[found->second].addresses.push_back(
                {u32_or(local, 0), mask_from_prefix_length(address->ifa_prefixlen)});
        });
    }
    // An unreadable route table leaves the adapters without gateways rather than failing.
    if (auto rows = forward_table()) {
        for (const auto& row : *rows) {
            auto found = by_index.find(row.interface_index);
            // Destination 0, mask 0 and a next hop make a default route; its gateway goes under
            // the interface it leaves by.
            if (row.destination == 0 && row.mask == 0 && row.next_hop != 0 &&
                found != by_index.end()) {
                list[found->second].gateways.push_back(row.next_hop);
            }
        }
    }
    return list;
}

}  // namespace qor::linux_impl
