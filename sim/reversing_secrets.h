#pragma once
// A stand-in for protected storage in model tests: reversible, and its protected form is easy
// to recognise in a store ("sim-protected:" and the secret reversed). It protects nothing.

#include "platform/secrets.h"

namespace qor::sim {

class ReversingSecrets : public SecretProtector {
public:
    static constexpr text_view prefix = u"sim-protected:";
    text protect(text_view secret) override;
    std::optional<text> unprotect(text_view stored) override;
};

}  // namespace qor::sim
