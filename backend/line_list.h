#pragma once
// The line-list reply: INI text, one section per area, one entry per line whose value carries
// the scrambled server address, online rate, L2TP flag and type code. Rendering 10 000 lines
// takes milliseconds, so the GBK body is kept per language and catalogue version, and a request
// costs a version lookup and a token check.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/catalogue.h"
#include "backend/language.h"
#include "platform/text_codec.h"
#include "wire/deployment.h"

namespace qor::backend {

// UTF-8 INI text for one language.
std::string render_line_list(const std::vector<CatalogueArea>& catalogue, Language lang,
                             const ScrambleParams& scramble);

class LineListCache {
public:
    LineListCache(const ScrambleParams& scramble, const AnsiCodec& codec)
        : scramble_(scramble), codec_(codec) {}

    // The GBK body for the catalogue as it stands in `db`.
    std::shared_ptr<const std::string> body(sqlite::Database& db, Language lang);

private:
    struct Entry {
        std::int64_t version = -1;
        std::shared_ptr<const std::string> body;
    };
    const ScrambleParams& scramble_;
    const AnsiCodec& codec_;
    std::mutex mutex_;
    Entry entries_[3];
};

}  // namespace qor::backend
