// The line-information reply: the own-credentials marker, handed-out credentials (a doubly
// Base64-coded user and a scrambled password) or a user-only name.

#include <cstdlib>

#include "connection/dial_credentials.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& deployment = qor::default_deployment();
    const auto choice = qor::read_line_info_reply(qor::fuzz::utf16_units(data, size), u"alice",
                                                  u"secret", deployment);
    // An accepted reply always names a user; with its own credentials the password is the
    // account's.
    if (choice &&
        (choice->user.empty() || (choice->own_credentials && choice->password != u"secret"))) {
        std::abort();
    }
    return 0;
}
