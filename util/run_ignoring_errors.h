#pragma once
// Runs a step whose failure must not stop the steps after it (the close, the first show, the
// route list at connect). An unset step is skipped.

#include <exception>
#include <functional>

namespace qor {

inline void run_ignoring_errors(const std::function<void()>& step) {
    if (!step) {
        return;
    }
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace qor
