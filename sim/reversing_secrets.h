#pragma once
// A stand-in for protected storage in model tests: reversible, and its protected form is easy
// to recognise in a store ("sim-protected:" and the secret reversed). It protects nothing.

#include <set>

#include "platform/secrets.h"

namespace qor::sim {

class ReversingSecrets : public SecretProtector {
public:
    static constexpr text_view prefix = u"sim-protected:";
    text protect(text_view secret) override;
    std::optional<text> unprotect(text_view stored) override;

    // Test control: the key is replaced, as a damaged key file is at start. Values protected
    // before can no longer be opened and come back empty; values protected afterwards open.
    void replace_key();

private:
    bool key_replaced_ = false;
    // Protected since the key was replaced: the only values that still open.
    std::set<text> under_new_key_;
};

}  // namespace qor::sim
