// The L2TP preparation as the connect and the hidden menu entry run it.

#include "connection/connection_controller.h"
#include "connection/connection_texts.h"

namespace qor {

namespace texts = connection_texts;

void ConnectionController::preparel2tp() {
    L2tpHost host{p_.store, p_.processes, p_.services, p_.loop, ServiceHostRule{}};
    qor::preparel2tp(host);
}

void ConnectionController::L2TPQ1Click() {
    if (p_.messenger.message(p_.messenger.pick(texts::kForceL2tpQuestion), MessageButtons::YesNo,
                             MessageIcon::Question) != MessageAnswer::Yes) {
        return;
    }
    try {
        preparel2tp();
    } catch (const StoreError&) {
        // The switch could not be written: saying "finished" would be untrue.
        p_.messenger.message(p_.messenger.pick(texts::kNoL2tp));
        return;
    }
    const text done = r_.session.lang_code == kLangTraditional
                          ? p_.messenger.pick_converted(texts::kForceL2tpDoneTraditionalSource)
                          : p_.messenger.pick(texts::kForceL2tpDone);
    p_.messenger.message(done, MessageButtons::Ok, MessageIcon::Information);
}

}  // namespace qor
