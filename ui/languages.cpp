/*
 * Chooses the text to show for a language code: the English half of a pair for kLangEnglish, the
 * Simplified half converted through the table for kLangTraditional, and the Simplified half
 * unchanged for any other code.
 */
#include "ui/languages.h"

#include "wire/transforms.h"

namespace qor {

text pick_text(const TextPair& pair, std::int32_t lang_code, const TraditionalTable& traditional) {
    if (lang_code == kLangEnglish) {
        return pair.en;
    }
    if (lang_code == kLangTraditional) {
        return traditional.to_traditional(pair.zh);
    }
    return pair.zh;
}

text pick_converted(const text& simplified, std::int32_t lang_code,
                    const TraditionalTable& traditional) {
    return lang_code == kLangTraditional ? traditional.to_traditional(simplified) : simplified;
}

}  // namespace qor
