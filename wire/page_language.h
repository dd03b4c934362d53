#pragma once
// Back-end pages with language variants take "_en" (English) or "_tw" (Traditional Chinese)
// before ".php".

#include <cstdint>

#include "util/text.h"

namespace qor {

// "name.php", "name_en.php" or "name_tw.php" for the interface language.
inline text page_for_language(text_view page_name, std::int32_t lang_code) {
    text page(page_name);
    if (lang_code == 2) {
        page += u"_en";
    } else if (lang_code == 3) {
        page += u"_tw";
    }
    return page + u".php";
}

}  // namespace qor
