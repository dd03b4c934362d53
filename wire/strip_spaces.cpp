/*
 * Copies text minus spaces; reserving the input size covers the longest possible result.
 */
#include "wire/transforms.h"

namespace qor {

text strip_spaces(text_view s) {
    text out;
    out.reserve(s.size());
    for (char16_t c : s) {
        if (c != u' ') {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace qor
