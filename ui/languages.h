#pragma once
// Every visible text exists as a pair (Simplified Chinese, English); Traditional Chinese is made
// from the Simplified text when the text is shown. The choice is made at each showing, never
// cached, so a language change reaches every later message.

#include <cstdint>

#include "util/text.h"

namespace qor {

class TraditionalTable;

struct TextPair {
    const char16_t* zh;
    const char16_t* en;
};

inline constexpr std::int32_t kLangEnglish = 2;
inline constexpr std::int32_t kLangTraditional = 3;

// English for 2, the Traditional form of the Simplified text for 3, Simplified otherwise.
text pick_text(const TextPair& pair, std::int32_t lang_code, const TraditionalTable& traditional);

// The same rule for a text made at run time in Simplified Chinese only (a reply shown as is in
// Simplified and English, converted in Traditional).
text pick_converted(const text& simplified, std::int32_t lang_code,
                    const TraditionalTable& traditional);

// The product title: application title, login and main window captions.
inline constexpr TextPair kProductTitle{u"栎桥IP代理 6.6", u"QOR Network Client 6.6"};

}  // namespace qor
