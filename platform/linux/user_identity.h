#pragma once
// The current Unix user as the textual security identifier the account windows send.

#include "platform/user_identity.h"
#include "util/text.h"

namespace qor::linux_impl {

// "S-1-22-1-<uid>" of the real user id; empty when it cannot be read.
text current_user_sid_text();

class UnixUserIdentity : public UserIdentity {
public:
    text user_sid_text() const override { return current_user_sid_text(); }
};

}  // namespace qor::linux_impl
