/*
 * Validates, stores and reads back the areas and lines of the catalogue. check_area and check_line
 * refuse anything that would break the line-list text or be lost in GBK. add_area and add_lines
 * run those checks, insert inside a transaction, throw std::invalid_argument on a duplicate name
 * or an unknown area, and bump the catalogue version before committing. load_catalogue and
 * find_line_by_server share one column list and read_line, so both build a Line the same way; an
 * empty translated name is stored as the Simplified name.
 */
#include "backend/catalogue.h"

#include <stdexcept>

#include "backend/settings.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "util/text.h"

namespace qor::backend {

namespace {

bool has_any(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

// Returns empty text when the name is valid. The message drops the first two banned characters,
// and both callers here pass a set beginning with "\r\n", so "\r\n[]" is shown as "[]".
std::string check_name(std::string_view what, std::string_view name, std::string_view banned) {
    if (name.empty()) {
        return std::string(what) + " must not be empty";
    }
    if (has_any(name, banned)) {
        return std::string(what) +
               " must not contain line breaks or any of: " + std::string(banned.substr(2));
    }
    // The list goes out in GBK; a character it lacks would reach the client as "?".
    static const linux_impl::IconvCodec gbk;
    const text wide = from_utf8(name);
    // Round trip: encoding to GBK and decoding again must give back the same text; any character
    // GBK lacks comes back changed, and the name is refused.
    if (gbk.decode(gbk.encode(wide)) != wide) {
        return std::string(what) + " has characters that GBK cannot carry";
    }
    return {};
}

// One field of a line value: the client drops empty fields and splits at commas.
std::string check_field(std::string_view what, std::string_view value) {
    if (value.empty() || has_any(value, ",\r\n")) {
        return std::string(what) + " must be non-empty and free of commas and line breaks";
    }
    return {};
}

void insert_line(sqlite::Database& db, std::int64_t area_id, const Line& l) {
    auto st = db.prepare(
        "INSERT INTO lines(area_id, name, name_en, name_tw, server, online_rate, l2tp, type_code, "
        "info_mode, dial_user, dial_pass) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
        "ON CONFLICT(area_id, name) DO NOTHING");
    st.bind(1, area_id)
        .bind(2, l.name)
        .bind(3, l.name_en.empty() ? l.name : l.name_en)
        .bind(4, l.name_tw.empty() ? l.name : l.name_tw)
        .bind(5, l.server)
        .bind(6, l.online_rate)
        .bind(7, std::int64_t{l.l2tp})
        .bind(8, l.type_code)
        .bind(9, info_mode_name(l.info_mode))
        .bind(10, l.dial_user)
        .bind(11, l.dial_pass)
        .run();
    // A name already used in the same area changes no rows. The throw leaves the caller's
    // transaction uncommitted, so in add_lines the whole batch is abandoned.
    if (db.changes() != 1) {
        throw std::invalid_argument("line \"" + l.name + "\" exists already in area \"" + l.area +
                                    "\"");
    }
}

std::int64_t area_id(sqlite::Database& db, const std::string& name) {
    auto st = db.prepare("SELECT id FROM areas WHERE name = ?1");
    st.bind(1, name);
    // An unknown area is only noticed here, inside the add_lines transaction, after every line has
    // passed its checks.
    if (!st.step()) {
        throw std::invalid_argument("no area named \"" + name + "\"");
    }
    return st.integer(0);
}

Line read_line(sqlite::Statement& st) {
    Line l;
    l.area = st.text(0);
    l.name = st.text(1);
    l.name_en = st.text(2);
    l.name_tw = st.text(3);
    l.server = st.text(4);
    l.online_rate = st.text(5);
    l.l2tp = static_cast<int>(st.integer(6));
    l.type_code = st.text(7);
    // An info_mode text the parser does not know reads back as own.
    l.info_mode = parse_info_mode(st.text(8)).value_or(InfoMode::own);
    l.dial_user = st.text(9);
    l.dial_pass = st.text(10);
    return l;
}

// The column order fixes the indexes read_line reads. The trailing space lets a WHERE clause be
// appended directly.
constexpr const char* kLineColumns =
    "SELECT a.name, l.name, l.name_en, l.name_tw, l.server, l.online_rate, l.l2tp, l.type_code, "
    "l.info_mode, l.dial_user, l.dial_pass FROM lines l JOIN areas a ON a.id = l.area_id ";

}  // namespace

std::optional<InfoMode> parse_info_mode(std::string_view s) {
    if (s == "own") {
        return InfoMode::own;
    }
    if (s == "handout") {
        return InfoMode::handout;
    }
    if (s == "user-only") {
        return InfoMode::user_only;
    }
    return std::nullopt;
}

// Any value not listed falls through to "own". The three names round-trip through parse_info_mode.
std::string_view info_mode_name(InfoMode m) {
    switch (m) {
        case InfoMode::handout:
            return "handout";
        case InfoMode::user_only:
            return "user-only";
        case InfoMode::own:
            break;
    }
    return "own";
}

std::string check_area(const Area& a) {
    // Only the Simplified name is required; an empty translation is skipped because it will be
    // stored as that name.
    for (const auto* name : {&a.name, &a.name_en, &a.name_tw}) {
        if (name != &a.name && name->empty()) {
            continue;
        }
        if (auto e = check_name("area name", *name, "\r\n[]"); !e.empty()) {
            return e;
        }
    }
    return {};
}

std::string check_line(const Line& l) {
    for (const auto* name : {&l.name, &l.name_en, &l.name_tw}) {
        if (name != &l.name && name->empty()) {
            continue;
        }
        if (auto e = check_name("line name", *name, "\r\n="); !e.empty()) {
            return e;
        }
        // check_name has already refused empty names, so index 0 exists.
        if ((*name)[0] == '[' || (*name)[0] == ';') {
            return "line name must not begin with [ or ;";
        }
    }
    // Server address, online rate and type code each travel as one comma-separated field, so each
    // is checked with check_field.
    for (auto [what, value] :
         {std::pair{"server address", &l.server}, std::pair{"online rate", &l.online_rate},
          std::pair{"type code", &l.type_code}}) {
        if (auto e = check_field(what, *value); !e.empty()) {
            return e;
        }
    }
    if (has_any(l.server, " \t")) {
        return "server address must not contain spaces";
    }
    if (l.l2tp != 0 && l.l2tp != 1) {
        return "L2TP flag must be 0 or 1";
    }
    // A handout line hands out both credentials; a user_only line needs only the user pattern,
    // with the password coming from the account.
    if (l.info_mode == InfoMode::handout && (l.dial_user.empty() || l.dial_pass.empty())) {
        return "a handout line needs a dial user and a dial password";
    }
    if (l.info_mode == InfoMode::user_only && l.dial_user.empty()) {
        return "a user-only line needs a dial user pattern";
    }
    return {};
}

void add_area(sqlite::Database& db, const Area& a) {
    if (auto e = check_area(a); !e.empty()) {
        throw std::invalid_argument(e);
    }
    sqlite::Transaction tx(db);
    // A new area gets one more than the current highest position, so it sorts last; in an empty
    // table it gets position 1.
    db.prepare(
          "INSERT INTO areas(name, name_en, name_tw, position) "
          "VALUES(?1, ?2, ?3, (SELECT COALESCE(MAX(position), 0) + 1 FROM areas)) "
          "ON CONFLICT(name) DO NOTHING")
        .bind(1, a.name)
        .bind(2, a.name_en.empty() ? a.name : a.name_en)
        .bind(3, a.name_tw.empty() ? a.name : a.name_tw)
        .run();
    if (db.changes() != 1) {
        throw std::invalid_argument("area \"" + a.name + "\" exists already");
    }
    bump_catalogue_version(db);
    tx.commit();
}

void add_line(sqlite::Database& db, const Line& line) {
    add_lines(db, {line});
}

void add_lines(sqlite::Database& db, const std::vector<Line>& lines) {
    // Every line is checked before the transaction opens, so a bad line throws before anything is
    // written.
    for (const auto& l : lines) {
        if (auto e = check_line(l); !e.empty()) {
            throw std::invalid_argument("line \"" + l.name + "\": " + e);
        }
    }
    sqlite::Transaction tx(db);
    for (const auto& l : lines) {
        // The area is looked up for each line, so one batch may hold lines of several areas.
        insert_line(db, area_id(db, l.area), l);
    }
    bump_catalogue_version(db);
    tx.commit();
}

std::vector<CatalogueArea> load_catalogue(sqlite::Database& db) {
    std::vector<CatalogueArea> result;
    auto areas = db.prepare("SELECT id, name, name_en, name_tw FROM areas ORDER BY position, id");
    while (areas.step()) {
        CatalogueArea ca;
        ca.area = Area{areas.text(1), areas.text(2), areas.text(3)};
        // The line query is prepared afresh for each area row while the area statement is still
        // stepping.
        auto lines = db.prepare(std::string(kLineColumns) + "WHERE l.area_id = ?1 ORDER BY l.id");
        lines.bind(1, areas.integer(0));
        while (lines.step()) {
            ca.lines.push_back(read_line(lines));
        }
        result.push_back(std::move(ca));
    }
    return result;
}

std::optional<Line> find_line_by_server(sqlite::Database& db, std::string_view server) {
    // Several lines may share one server address; the one with the lowest id is returned.
    auto st = db.prepare(std::string(kLineColumns) + "WHERE l.server = ?1 ORDER BY l.id LIMIT 1");
    st.bind(1, server);
    if (!st.step()) {
        return std::nullopt;
    }
    return read_line(st);
}

}  // namespace qor::backend
