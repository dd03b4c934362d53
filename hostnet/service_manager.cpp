#include "hostnet/service_manager.h"

namespace qor {

bool TServiceManager::Connect(const text& /*MachineName*/, const text& /*DatabaseName*/,
                              int /*Access*/) {
    connected_ = services_.available();
    return connected_;
}

bool TServiceManager::OpenServiceConnection(const text& ServiceName) {
    // A failed open must not leave the previous service to be started in its place.
    open_service_.clear();
    if (!connected_ || !services_.exists(ServiceName)) {
        return false;
    }
    open_service_ = ServiceName;
    return true;
}

bool TServiceManager::StartService() {
    return !open_service_.empty() && services_.start(open_service_);
}

bool TServiceManager::StopService() {
    return !open_service_.empty() && services_.stop(open_service_);
}

ServiceState TServiceManager::ServiceStatus() {
    return open_service_.empty() ? ServiceState::Unknown : services_.status(open_service_);
}

}  // namespace qor
