// The main window's routing-mode events, forwarded to the mode handlers.

#include "app/frmmain.h"
#include "hostnet/routing_mode_handlers.h"

namespace qor {

void Tfrmmain::routetypeChange() {
    subsystems.routing_modes->routetypeChange();
}

void Tfrmmain::com_gameClick() {
    subsystems.routing_modes->com_gameClick();
}

void Tfrmmain::sButton1Click() {
    subsystems.routing_modes->sButton1Click();
}

void Tfrmmain::sButton2Click() {
    subsystems.routing_modes->sButton2Click();
}

void Tfrmmain::sButton3Click() {
    subsystems.routing_modes->sButton3Click();
}

}  // namespace qor
