#pragma once
// System services by name: start, stop and ask whether one runs. Names come from the client's
// own list; an implementation still refuses names that are not plain service names.

#include "util/text.h"

namespace qor {

enum class ServiceState { Unknown, Running, Stopped };

class SystemServices {
public:
    virtual ~SystemServices() = default;
    // True when the service manager can be reached.
    virtual bool available() = 0;
    // True when a service of that name is known.
    virtual bool exists(const text& name) = 0;
    // True when the request was accepted.
    virtual bool start(const text& name) = 0;
    virtual bool stop(const text& name) = 0;
    virtual ServiceState status(const text& name) = 0;
};

}  // namespace qor
