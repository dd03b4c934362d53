#pragma once
// How windows and subsystems speak to the user: a text in the interface language of the moment,
// and message boxes captioned with the application title. The language and the title are read at
// each use, so a change reaches every later text.

#include <cstdint>

#include "platform/toolkit.h"
#include "ui/languages.h"

namespace qor {

class Messenger {
public:
    Messenger(Toolkit& toolkit, const TraditionalTable& traditional, const std::int32_t& lang_code,
              const text& title)
        : toolkit_(toolkit), traditional_(traditional), lang_code_(lang_code), title_(title) {}

    text pick(const TextPair& pair) const { return pick_text(pair, lang_code_, traditional_); }
    text pick_converted(const text& simplified) const {
        return qor::pick_converted(simplified, lang_code_, traditional_);
    }
    MessageAnswer message(const text& message_text, MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::Warning) const {
        return toolkit_.message_box(message_text, title_, buttons, icon);
    }

    std::int32_t lang_code() const { return lang_code_; }
    const text& title() const { return title_; }
    Toolkit& toolkit() const { return toolkit_; }
    const TraditionalTable& traditional() const { return traditional_; }

private:
    Toolkit& toolkit_;
    const TraditionalTable& traditional_;
    const std::int32_t& lang_code_;
    const text& title_;
};

}  // namespace qor
