// The L2TP preparation as the connect and the hidden menu entry run it.

#include "app/application.h"
#include "app/frmmain.h"
#include "connection/connection_controller.h"
#include "connection/connection_texts.h"

namespace qor {

namespace texts = connection_texts;

void ConnectionController::preparel2tp() {
    L2tpHost host{app_.platform.store, services_.processes, services_.services, app_.platform.loop,
                  ServiceHostRule{}};
    qor::preparel2tp(host);
}

void ConnectionController::L2TPQ1Click() {
    if (app_.message(app_.pick(texts::kForceL2tpQuestion), MessageButtons::YesNo,
                     MessageIcon::Question) != MessageAnswer::Yes) {
        return;
    }
    try {
        preparel2tp();
    } catch (const StoreError&) {
        // The switch could not be written: saying "finished" would be untrue.
        app_.message(app_.pick(texts::kNoL2tp));
        return;
    }
    const text done = app_.session.lang_code == kLangTraditional
                          ? app_.pick_converted(texts::kForceL2tpDoneTraditionalSource)
                          : app_.pick(texts::kForceL2tpDone);
    app_.message(done, MessageButtons::Ok, MessageIcon::Information);
}

}  // namespace qor
