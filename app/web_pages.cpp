/*
 * Checks that an address is an http or https address before it reaches the toolkit's URL opener.
 * has_web_scheme strips the scheme, and is_web_address adds the blank, control-character and host
 * checks. open_web_page either opens the address or shows the refusal in the messenger's language,
 * followed by the address.
 */
#include "app/web_pages.h"

#include "ui/languages.h"
#include "ui/messenger.h"

namespace qor {

namespace {

inline constexpr TextPair kNotAWebAddress{
    u"此地址不是网页地址（只能打开http或https地址），已拒绝打开：",
    u"This is not a web address (only http and https addresses are opened); it was not opened: "};

bool has_web_scheme(text_view address, text_view& rest) {
    for (text_view scheme : {text_view(u"http://"), text_view(u"https://")}) {
        if (address.size() > scheme.size() &&
            equals_ignore_ascii_case(address.substr(0, scheme.size()), scheme)) {
            rest = address.substr(scheme.size());
            return true;
        }
    }
    return false;
}

}  // namespace

bool is_web_address(text_view address) {
    text_view rest;
    if (!has_web_scheme(address, rest)) {
        return false;
    }
    for (char16_t c : address) {
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    // A host must follow the scheme.
    return !rest.empty() && rest.front() != u'/' && rest.front() != u'?' && rest.front() != u'#';
}

bool open_web_page(const Messenger& messenger, const text& address) {
    if (!is_web_address(address)) {
        messenger.message(messenger.pick(kNotAWebAddress) + address);
        return false;
    }
    messenger.toolkit().open_url(address);
    return true;
}

}  // namespace qor
