/*
 * Reads an interface's transmitted and received byte totals from its statistics folder under a
 * given base folder. The name must first pass as a single path component. If either counter is
 * missing or cannot be parsed as a number, the whole read gives nothing.
 */
#include "platform/linux/pppd/ppp_interface_stats.h"

#include <cctype>
#include <fstream>

namespace qor::linux_impl {

bool is_interface_name(std::string_view name) {
    // 15 bytes is the kernel's limit for interface names. "." and ".." would leave the
    // per-interface folder.
    if (name.empty() || name.size() > 15 || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

namespace {
std::optional<std::uint64_t> read_counter(const std::string& path) {
    std::ifstream in(path);
    std::uint64_t value = 0;
    if (!(in >> value)) {
        return std::nullopt;
    }
    return value;
}
}  // namespace

std::optional<InterfaceCounters> read_interface_counters(const std::string& net_class_dir,
                                                         const std::string& interface) {
    if (!is_interface_name(interface)) {
        return std::nullopt;
    }
    const std::string base = net_class_dir + "/" + interface + "/statistics/";
    const auto tx = read_counter(base + "tx_bytes");
    const auto rx = read_counter(base + "rx_bytes");
    if (!tx || !rx) {
        return std::nullopt;
    }
    return InterfaceCounters{*tx, *rx};
}

}  // namespace qor::linux_impl
