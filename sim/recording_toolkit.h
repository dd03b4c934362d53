/*
 * Each toolkit call is captured in a public field that a test reads afterwards: message boxes,
 * modal windows, placements, balloons, tray state, minimize and restore counters, URLs and the
 * clipboard. message_box answers from the front of answers, which set_next_answer fills, and falls
 * back to a reply chosen by the buttons only once that queue is empty. show_modal calls on_modal
 * synchronously between showing and hiding the window, so a whole modal exchange completes inside
 * the one call.
 */
#pragma once
// A toolkit for tests and headless runs: records every message, balloon and page opened, and
// answers question boxes from a queue (default: Yes/Ok).

#include <deque>
#include <functional>
#include <vector>

#include "platform/toolkit.h"
#include "ui/controls.h"

namespace qor::sim {

struct ShownMessage {
    text message;
    text caption;
    MessageButtons buttons;
    MessageIcon icon;
};

class RecordingToolkit : public Toolkit {
public:
    MessageAnswer message_box(const text& message, const text& caption, MessageButtons buttons,
                              MessageIcon icon) override {
        messages.push_back({message, caption, buttons, icon});
        // Queued answers are used first in, first out, and are not checked against the buttons, so
        // a queued Cancel is returned even for an Ok box.
        if (!answers.empty()) {
            auto a = answers.front();
            answers.pop_front();
            return a;
        }
        // With the queue empty, a Yes/No or Yes/No/Cancel box gets Yes and every other button set
        // gets Ok.
        switch (buttons) {
            case MessageButtons::YesNo:
            case MessageButtons::YesNoCancel:
                return MessageAnswer::Yes;
            default:
                return MessageAnswer::Ok;
        }
    }
    void show_modal(WindowModel& window) override {
        modal_windows.push_back(&window);
        window.set_visible(true);
        // A test drives the modal window from this hook (type, click) before it returns.
        if (on_modal) {
            on_modal(window);
        }
        // The window is hidden again after on_modal returns, whether or not the hook closed it.
        window.set_visible(false);
    }
    void show(WindowModel& window) override { window.set_visible(true); }
    void place_window(WindowModel& window, const WindowModel& anchor, int dx, int dy) override {
        placements.push_back({&window, &anchor, dx, dy});
    }
    void tray_set_enabled(bool enabled) override { tray_enabled = enabled; }
    void tray_set_hint(const text& hint) override { tray_hint = hint; }
    void tray_set_connected(bool connected) override { tray_connected = connected; }
    void tray_balloon(const text& title, const text& message, MessageIcon, int) override {
        balloons.push_back({title, message});
    }
    void minimize_to_tray() override { ++minimize_count; }
    void restore_from_tray() override { ++restore_count; }
    void open_url(const text& url) override { opened_urls.push_back(url); }
    void set_clipboard_text(const text& value) override { clipboard = value; }

    void set_next_answer(MessageAnswer a) { answers.push_back(a); }

    std::deque<MessageAnswer> answers;
    std::vector<ShownMessage> messages;
    std::vector<WindowModel*> modal_windows;
    struct Placement {
        WindowModel* window;
        const WindowModel* anchor;
        int dx;
        int dy;
    };
    std::vector<Placement> placements;
    std::function<void(WindowModel&)> on_modal;
    bool tray_enabled = false;
    text tray_hint;
    bool tray_connected = false;
    std::vector<std::pair<text, text>> balloons;
    int minimize_count = 0;
    int restore_count = 0;
    std::vector<text> opened_urls;
    text clipboard;
};

}  // namespace qor::sim
