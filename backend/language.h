#pragma once
// The interface language a page answers in, chosen by the page's name: "_en" English, "_tw"
// Traditional Chinese, plain Simplified Chinese.

#include <string>
#include <string_view>

namespace qor::backend {

enum class Language { simplified, english, traditional };

inline constexpr Language kAllLanguages[] = {Language::simplified, Language::english,
                                             Language::traditional};

// The page's file-name suffix: "", "_en" or "_tw".
std::string_view page_suffix(Language lang);

// Picks one of three UTF-8 texts.
std::string_view pick(Language lang, std::string_view simplified, std::string_view english,
                      std::string_view traditional);

}  // namespace qor::backend
