#pragma once
#include <cstdint>

namespace qor {
class EventLoop;

// Waits at least `ms` milliseconds of tick count while processing pending events, so timers,
// clicks and hotkeys keep running. Returns early when the application is terminating.
void wait_pumping(EventLoop& loop, std::uint32_t ms);
}  // namespace qor
