#pragma once
// The download of a line list (at login and by the refresh): the reply is decoded and read into
// the list on the thread that ran the exchange, which hands the finished list back, so that a
// window thread waiting for it stays free to paint however long the list.

#include <optional>

#include "util/text.h"
#include "wire/line_list.h"
#include "wire/request_helper.h"

namespace qor {

// GET of `address` (as http_get) read into a LineList. nullopt when the reply is empty: the
// request failed, the caller stopped waiting, or the body was empty.
std::optional<LineList> fetch_line_list(const HttpServices& http, const text& address);

}  // namespace qor
