#pragma once
// The one place that decides when two key paths or value names of the settings store are the
// same: ASCII letters compare without case, and a leading or trailing backslash is ignored, as
// the registry the stored layout comes from does. Both store implementations key on these forms.

#include "util/text.h"

namespace qor {

// "\Software\Roriviv\" and "software\roriviv" fold to the same text.
text fold_key_path(text_view path);
// Value names are matched without regard to ASCII case as well.
text fold_value_name(text_view name);

}  // namespace qor
