#pragma once
// The toolkit of the command line: the client's message boxes and notices go to standard error
// as they are shown (the user reads the system's own texts), question boxes take their default
// answer, and the login window is filled in by whoever sets on_modal.

#include <iostream>

#include "sim/recording_toolkit.h"
#include "util/text.h"

namespace qor::ctl {

class CtlToolkit : public sim::RecordingToolkit {
public:
    MessageAnswer message_box(const text& message, const text& caption, MessageButtons buttons,
                              MessageIcon icon) override {
        std::cerr << "qorctl: " << to_utf8(message) << std::endl;
        return RecordingToolkit::message_box(message, caption, buttons, icon);
    }
    void tray_balloon(const text& title, const text& message, MessageIcon icon,
                      int timeout_ms) override {
        if (notices) {
            std::cerr << "qorctl: " << to_utf8(message) << std::endl;
        }
        RecordingToolkit::tray_balloon(title, message, icon, timeout_ms);
    }
    void open_url(const text& url) override {
        std::cerr << "qorctl: " << to_utf8(url) << std::endl;
        RecordingToolkit::open_url(url);
    }

    // Balloons are printed only while a connection is followed (expiry notices and the like).
    bool notices = false;
};

}  // namespace qor::ctl
