#pragma once
// The services of the L2TP preparation as calls to qor-helperd, which starts and stops only the
// services that preparation names.

#include "platform/helper/helper_connection.h"
#include "platform/system_services.h"

namespace qor::helper_bus {

class HelperSystemServices : public SystemServices {
public:
    explicit HelperSystemServices(HelperConnection& connection) : bus_(connection) {}

    bool available() override;
    bool exists(const text& name) override;
    bool start(const text& name) override;
    bool stop(const text& name) override;
    ServiceState status(const text& name) override;

    // Asks the helper to write the machine-wide L2TP switch where the host dials L2TP (a user
    // cannot write the machine store); true when L2TP is offered.
    bool offer_l2tp();

private:
    bool yes(const char* method, const text& name);

    HelperConnection& bus_;
};

}  // namespace qor::helper_bus
