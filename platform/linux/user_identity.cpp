#include "platform/linux/user_identity.h"

#include <unistd.h>

#include "wire/transforms.h"

namespace qor::linux_impl {

text current_user_sid_text() {
    // getuid() always succeeds; the empty result is kept for the contract's sake (other
    // platforms can fail to read a token).
    return user_sid_text_for_uid(static_cast<std::uint32_t>(getuid()));
}

}  // namespace qor::linux_impl
