/*
 * Builds the comparison forms of key paths and value names by trimming backslashes and lowering
 * ASCII case.
 */
#include "platform/settings_path.h"

namespace qor {

text fold_key_path(text_view path) {
    while (!path.empty() && path.front() == u'\\') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == u'\\') {
        path.remove_suffix(1);
    }
    return ascii_lower(path);
}

text fold_value_name(text_view name) {
    return ascii_lower(name);
}

}  // namespace qor
