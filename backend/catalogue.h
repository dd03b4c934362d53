#pragma once
// Areas and lines as the provider keeps them: names in the three interface languages, the
// server address, the display fields of the line list and how line information is answered.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/database.h"

namespace qor::backend {

// How the line-information page answers for a line.
enum class InfoMode {
    own,        // the own-credentials marker
    handout,    // the line's own user name and password, scrambled
    user_only,  // a user name derived for the account, used with the account's password
};
std::optional<InfoMode> parse_info_mode(std::string_view s);
std::string_view info_mode_name(InfoMode m);

struct Area {
    std::string name, name_en, name_tw;  // empty name_en / name_tw: same as name
};

struct Line {
    std::string area;  // the area's (Simplified) name
    std::string name, name_en, name_tw;
    std::string server;
    std::string online_rate;
    int l2tp = 0;
    std::string type_code;
    InfoMode info_mode = InfoMode::own;
    // handout: the user name handed out; user_only: a pattern where "{user}" stands for the
    // account's user name.
    std::string dial_user;
    std::string dial_pass;  // handout only
};

// Checks what would break the line-list format; returns an error text, empty when valid.
std::string check_area(const Area& area);
std::string check_line(const Line& line);

// Both throw std::invalid_argument with the check's text, or when the area is unknown or the
// name is taken.
void add_area(sqlite::Database& db, const Area& area);
void add_line(sqlite::Database& db, const Line& line);
// Adds many lines in one transaction (all or none).
void add_lines(sqlite::Database& db, const std::vector<Line>& lines);

struct CatalogueArea {
    Area area;
    std::vector<Line> lines;
};
std::vector<CatalogueArea> load_catalogue(sqlite::Database& db);

// The first line served from this address.
std::optional<Line> find_line_by_server(sqlite::Database& db, std::string_view server);

}  // namespace qor::backend
