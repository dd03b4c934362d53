#pragma once
// The service control wrapper the L2TP preparation drives: connect to the service manager, open
// one service, start it.

#include "platform/system_services.h"
#include "util/text.h"

namespace qor {

class TServiceManager {
public:
    explicit TServiceManager(SystemServices& services) : services_(services) {}

    // The machine and database names and the access mask are kept for callers' sake; only the
    // local manager is ever reached.
    bool Connect(const text& MachineName = {}, const text& DatabaseName = {}, int Access = 0);
    // Replaces the open service; false when the manager is not connected or the name is unknown.
    bool OpenServiceConnection(const text& ServiceName);
    bool StartService();
    bool StopService();
    ServiceState ServiceStatus();

    bool ServiceControlManager() const { return connected_; }
    const text& ServiceHandle() const { return open_service_; }

private:
    SystemServices& services_;
    bool connected_ = false;
    text open_service_;  // empty until OpenServiceConnection succeeds
};

}  // namespace qor
