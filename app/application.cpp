#include "app/application.h"

#include "app/composition_root.h"
#include "app/form7.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "platform/toolkit.h"

namespace qor {

Application::Application(Platform p, text dir) : platform(p), program_dir(std::move(dir)) {}

Application::~Application() = default;

text Application::pick(const TextPair& pair) const {
    return messenger.pick(pair);
}

text Application::pick_converted(const text& simplified) const {
    return messenger.pick_converted(simplified);
}

MessageAnswer Application::message(const text& message_text, MessageButtons buttons,
                                   MessageIcon icon) {
    return messenger.message(message_text, buttons, icon);
}

void Application::exit_process(int code) {
    if (exited_) {
        return;
    }
    exited_ = true;
    exit_code_ = code;
    if (on_exit) {
        on_exit(code);
    }
}

bool Application::start() {
    title = kProductTitle.zh;
    frmmain_ = std::make_unique<Tfrmmain>(*this);
    compose_main_window(*this, *frmmain_);
    // Its creation runs the login; the window itself is shown after it, and building it then
    // would lengthen the wait between the login click and the filled window.
    platform.toolkit.prepare(*frmmain_);
    frmmain_->FormCreate();
    if (exited_) {
        return false;
    }
    {
        // Never shown: its creation re-applies the remembered language to the main window.
        Tfrmlogin second(*this, *frmmain_);
        second.FormCreate();
    }
    {
        // Never shown: its creation loads the stored preferences and registers the hotkey.
        TForm7 preferences(*this);
        preferences.FormCreate();
    }
    for (auto& create : after_main_window) {
        create(*this);
    }
    frmmain_->FormShow();
    platform.toolkit.show(*frmmain_);
    return true;
}

}  // namespace qor
