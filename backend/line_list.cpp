/*
 * Renders the catalogue as INI text and caches its GBK encoding per language, keyed by the
 * catalogue version read from the database on every call. body() compares versions under the
 * mutex, renders outside it, and stores a result only when it is newer than the cached one, so a
 * late, older render never replaces a newer body.
 */
#include "backend/line_list.h"

#include "backend/settings.h"
#include "util/text.h"
#include "wire/transforms.h"

namespace qor::backend {

namespace {
const std::string& name_in(Language lang, const std::string& simplified, const std::string& english,
                           const std::string& traditional) {
    const std::string& picked = lang == Language::english
                                    ? english
                                    : (lang == Language::traditional ? traditional : simplified);
    // A missing translation falls back to the Simplified name, e.g. an area with an empty name_en
    // shows its Simplified name in the English list.
    return picked.empty() ? simplified : picked;
}
}  // namespace

std::string render_line_list(const std::vector<CatalogueArea>& catalogue, Language lang,
                             const ScrambleParams& scramble) {
    std::string out;
    for (const auto& ca : catalogue) {
        out += '[';
        out += name_in(lang, ca.area.name, ca.area.name_en, ca.area.name_tw);
        out += "]\r\n";
        for (const auto& l : ca.lines) {
            out += name_in(lang, l.name, l.name_en, l.name_tw);
            out += '=';
            out += to_utf8(scramble3(from_utf8(l.server), scramble));
            out += ',';
            out += l.online_rate;
            out += ',';
            out += std::to_string(l.l2tp);
            out += ',';
            out += l.type_code;
            out += "\r\n";
        }
    }
    return out;
}

std::shared_ptr<const std::string> LineListCache::body(sqlite::Database& db, Language lang) {
    const std::int64_t version = catalogue_version(db);
    auto& entry = entries_[static_cast<int>(lang)];
    {
        std::lock_guard lock(mutex_);
        if (entry.version == version) {
            return entry.body;
        }
    }
    // Rendered outside the lock; two threads may render the same version, which is harmless.
    auto fresh = std::make_shared<const std::string>(
        codec_.encode(from_utf8(render_line_list(load_catalogue(db), lang, scramble_))));
    std::lock_guard lock(mutex_);
    // Strictly older only: if another thread already stored this version, its entry is kept, and
    // this caller still returns its own fresh body.
    if (entry.version < version) {
        entry = Entry{version, fresh};
    }
    return fresh;
}

}  // namespace qor::backend
