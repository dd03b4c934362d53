#pragma once
// The host's IPv4 routing table over rtnetlink: the main table's routes, the neighbour table
// and the links with their addresses. The socket belongs to the network namespace of the thread
// that creates the object.

#include <functional>

#include "platform/routing_table.h"

struct mnl_socket;
struct nlmsghdr;

namespace qor::linux_impl {

class NetlinkRouting : public RoutingTable {
public:
    // Never throws: without a socket every operation fails quietly.
    NetlinkRouting();
    ~NetlinkRouting() override;
    NetlinkRouting(const NetlinkRouting&) = delete;
    NetlinkRouting& operator=(const NetlinkRouting&) = delete;

    bool is_open() const { return socket_ != nullptr; }

    std::optional<std::vector<ForwardRow>> forward_table() override;
    bool add_route(const ForwardRow& row) override;
    bool delete_route(const ForwardRow& row) override;
    std::vector<NeighbourEntry> neighbour_table() override;
    std::vector<Adapter> adapters() override;

private:
    using MessageHandler = std::function<void(const nlmsghdr&)>;
    // Sends a dump request and hands every reply message to `handler`; false on any error.
    bool dump(nlmsghdr* request, const MessageHandler& handler);
    // Sends a request that the kernel acknowledges; false when it answers with an error.
    bool acknowledged(nlmsghdr* request);
    bool change_route(const ForwardRow& row, int message_type, unsigned flags);

    mnl_socket* socket_ = nullptr;
    unsigned port_id_ = 0;
    unsigned sequence_ = 0;
};

}  // namespace qor::linux_impl
