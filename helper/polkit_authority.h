#pragma once
// Asks polkit whether a bus caller may perform one of the helper's actions, naming the caller by
// its bus name so that polkit judges that process's session, not the helper's.

#include <systemd/sd-bus.h>

#include <string>

namespace qor::helper {

struct AuthorizationVerdict {
    bool allowed = false;
    std::string reason;  // why not, in words the window can show
};

AuthorizationVerdict check_authorization(sd_bus* bus, const std::string& caller_name,
                                         const char* action);

}  // namespace qor::helper
