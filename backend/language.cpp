/*
 * Maps each Language to the suffix that names its page variant, and picks one of three parallel
 * texts; Simplified Chinese is what both functions fall back to after the switch.
 */
#include "backend/language.h"

namespace qor::backend {

std::string_view page_suffix(Language lang) {
    switch (lang) {
        case Language::english:
            return "_en";
        case Language::traditional:
            return "_tw";
        case Language::simplified:
            break;
    }
    // Simplified pages carry no suffix, so their path is the bare page name.
    return "";
}

std::string_view pick(Language lang, std::string_view simplified, std::string_view english,
                      std::string_view traditional) {
    switch (lang) {
        case Language::english:
            return english;
        case Language::traditional:
            return traditional;
        case Language::simplified:
            break;
    }
    return simplified;
}

}  // namespace qor::backend
