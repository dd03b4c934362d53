/*
 * Alternates running pending events with sleeping until new events arrive or the deadline passes.
 */
#include "platform/wait_pumping.h"

#include "platform/event_loop.h"

namespace qor {

void wait_pumping(EventLoop& loop, std::uint32_t ms) {
    const std::uint64_t start = loop.tick_count();
    const std::uint64_t deadline = start + ms;
    for (;;) {
        loop.process_pending();
        // Checked after processing, so even a wait of 0 ms runs one pass.
        if (loop.terminating() || loop.tick_count() >= deadline) {
            return;
        }
        loop.wait_for_events(deadline);
    }
}

}  // namespace qor
