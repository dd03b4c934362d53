#pragma once
// Byte counters of a ppp interface, from the kernel's per-interface statistics folder
// (/sys/class/net/<interface>/statistics; the base folder is a setting so tests can fake it).

#include <cstdint>
#include <optional>
#include <string>

namespace qor::linux_impl {

struct InterfaceCounters {
    std::uint64_t tx_bytes = 0;
    std::uint64_t rx_bytes = 0;
};

// An interface name as the kernel allows it (and safe as one path component).
bool is_interface_name(std::string_view name);

std::optional<InterfaceCounters> read_interface_counters(const std::string& net_class_dir,
                                                         const std::string& interface);

}  // namespace qor::linux_impl
