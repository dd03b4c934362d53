#pragma once
// Texts of the dial-up error codes and connection states, as the dial-up service reports them.

#include "util/text.h"

namespace qor {

text ras_error_text(int code);

}  // namespace qor
