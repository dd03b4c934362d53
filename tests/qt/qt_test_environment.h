#pragma once
// One QApplication for the whole test program, on the offscreen platform unless the caller
// chose a display (the Xvfb tests do).

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

namespace qor::qt::testing {

// Runs `action` from the event loop as soon as a modal loop has started (message boxes and
// modal windows block the calling test until it ends them).
inline void when_modal(std::function<void()> action) {
    QTimer::singleShot(0, qApp, std::move(action));
}

}  // namespace qor::qt::testing
