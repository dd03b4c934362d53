#pragma once
// Connections reported by the clients' status reports, keyed by the client's connection id.
// A session counts as online until it has not been reported for `ttl` seconds; the client
// reports every 218 s, so the default of 600 s survives one lost report.

#include <cstdint>
#include <string>

#include "backend/database.h"

namespace qor::backend {

inline constexpr std::int64_t kDefaultSessionTtlSeconds = 600;

struct StatusReport {
    std::string server_ip, peer_ip, client_ip, unique_id, user_name;
    std::int64_t xmit_bytes = 0, recv_bytes = 0, online_ms = 0;
};

enum class StatusVerdict { ok, over_limit, unknown };

// Records the report. The sessions that came online first keep their places: a session is
// over the limit when the account already has max_online sessions whose first report arrived
// before its own; such a session is dropped from the table, since its client disconnects on the
// answer.
StatusVerdict record_status(sqlite::Database& db, const StatusReport& report, std::int64_t now,
                            std::int64_t ttl);

}  // namespace qor::backend
