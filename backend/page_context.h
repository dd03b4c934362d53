#pragma once
// What every page handler needs: the database, the deployment settings shared with the client,
// the reply codec, the clock, and the rendered line lists.

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backend/db_pool.h"
#include "backend/line_list.h"
#include "platform/text_codec.h"
#include "wire/deployment.h"

namespace qor::backend {

// Unix seconds; tests hand in a clock they move.
using Clock = std::function<std::int64_t()>;

struct PageContext {
    PageContext(DbPool& pool, const Deployment& deployment, const AnsiCodec& codec, Clock now,
                std::int64_t session_ttl)
        : pool(pool),
          deployment(deployment),
          codec(codec),
          now(std::move(now)),
          session_ttl(session_ttl),
          line_lists(deployment.scramble, codec) {}

    DbPool& pool;
    const Deployment& deployment;
    const AnsiCodec& codec;
    Clock now;
    std::int64_t session_ttl;
    LineListCache line_lists;
    // host:port the server listens on; named by discovery unless a setting says otherwise.
    std::string own_address;
};

// Longest value accepted in any field; longer input gets the page's failure reply.
inline constexpr std::size_t kMaxFieldBytes = 256;

// The value of a form or query field, or nullopt when it is missing or too long.
std::optional<std::string> field(const httplib::Request& req, const std::string& name);

// Sends `utf8` encoded in GBK, as the client decodes replies.
void reply(const PageContext& ctx, httplib::Response& res, std::string_view utf8);

// Constant-time comparison for tokens and check codes.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace qor::backend
