#pragma once
// One facility the helper serves on its object: a bus interface with its table of methods, and
// what to undo when a caller leaves the bus. Adding a facility is one more of these, handed to
// HelperServer::serve.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

namespace qor::helper {

// The flags of every method the helper serves: open to unprivileged callers (sd-bus would refuse
// them otherwise), since polkit decides inside each method.
inline constexpr std::uint64_t kCallerMethod = SD_BUS_VTABLE_UNPRIVILEGED;

class ServedInterface {
public:
    virtual ~ServedInterface() = default;
    virtual const char* interface_name() const = 0;
    virtual const sd_bus_vtable* methods() const = 0;
    // `bus_name` left the bus (it quit, crashed or was killed): put back what it changed.
    virtual void caller_left(const std::string& bus_name) = 0;
};

}  // namespace qor::helper
