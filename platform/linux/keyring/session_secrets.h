#pragma once
// The remembered password's protector for this session: the session's keyring when one answers
// on the session bus within a short bound, else the protected file in the configuration folder
// (with one line on standard error saying why). Either way values stored by earlier versions
// still open.

#include <memory>
#include <string>

#include "platform/secrets.h"

namespace qor::linux_impl {

// `config_dir`: where the file form keeps its key; empty for the user's configuration folder.
std::unique_ptr<SecretProtector> make_session_secrets(const std::string& config_dir);

}  // namespace qor::linux_impl
