#include "wire/line_list_fetch.h"

#include <memory>

namespace qor {

std::optional<LineList> fetch_line_list(const HttpServices& http, const text& address) {
    // Shared with the reading: a caller that stopped waiting leaves it to finish on its own.
    auto list = std::make_shared<std::optional<LineList>>();
    const bool read = http_get_then(http, address, [list](text reply) {
        if (!reply.empty()) {
            list->emplace(reply);
        }
    });
    if (!read) {
        return std::nullopt;
    }
    return std::move(*list);
}

}  // namespace qor
