/*
 * Converts a UTF-8 name to its traditional form through one table, loaded from the default OpenCC
 * path on the first call and reused afterwards.
 */
#include "backend/traditional_names.h"

#include "wire/transforms.h"

namespace qor::backend {

std::string traditional_name(const std::string& simplified_utf8) {
    static const TraditionalTable table = [] {
        TraditionalTable t;
        t.load_opencc_file(TraditionalTable::default_path());
        return t;
    }();
    return to_utf8(table.to_traditional(from_utf8(simplified_utf8)));
}

}  // namespace qor::backend
