#pragma once
// Web pages open in the user's default browser. Their addresses come from the deployment and
// from the discovery reply, and the desktop's default handler would run whatever scheme it is
// given (a file, a script, another program), so only web addresses go out.

#include "util/text.h"

namespace qor {

class Messenger;

// True for an http or https address with a host and no blanks or control characters in it.
bool is_web_address(text_view address);

// Opens `address` in the browser, or tells the user that it is no web address and opens
// nothing. True when it was handed to the browser.
bool open_web_page(const Messenger& messenger, const text& address);

}  // namespace qor
