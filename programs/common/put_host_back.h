#pragma once
// The start of a program that changes the host: what processes that ended without putting the
// host back left written down in the journal is undone, with the host's own facilities (routes,
// the resolver, the IPv6 guard, the dial-up layer's processes and files, the local adapter's DNS
// servers). A running process's changes are never touched.

#include <cstddef>

#include "platform/host_journal.h"
#include "platform/routing_table.h"

namespace qor::linux_impl {

// How many changes stay written down (to be tried again at the next start).
std::size_t put_host_back(HostJournal& journal, RoutingTable& routing);

}  // namespace qor::linux_impl
