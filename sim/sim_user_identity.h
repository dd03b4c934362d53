#pragma once
// A fixed user identity for tests and headless runs; a test may set another, or an empty one
// for a host that cannot read it.

#include "platform/user_identity.h"

namespace qor::sim {

class SimUserIdentity : public UserIdentity {
public:
    text user_sid_text() const override { return sid; }
    text sid = u"S-1-22-1-1000";
};

}  // namespace qor::sim
