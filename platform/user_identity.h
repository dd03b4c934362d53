#pragma once
// Who runs the client, as the textual security identifier the registration sends along.

#include "util/text.h"

namespace qor {

class UserIdentity {
public:
    virtual ~UserIdentity() = default;
    // The standard text form of the current user's security identifier; empty when it cannot
    // be read.
    virtual text user_sid_text() const = 0;
};

}  // namespace qor
