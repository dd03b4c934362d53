/*
 * Turns a text file of networks into checked destination and mask pairs, and stores, removes and
 * renders the named route sets built from them. read_network_file trims each line and passes it to
 * network_of, which accepts only dotted quads without leading zeros, requires the mask to be a
 * prefix, and refuses destinations with host bits set. replace_route_set and remove_route_set each
 * work inside one transaction. render_route_sets writes the sets as INI sections in their stored
 * order.
 */
#include "backend/route_sets.h"

#include <array>
#include <optional>

namespace qor::backend {

namespace {

// Four decimal numbers of 0..255 without leading zeros: the only form the client takes, since
// other readers take 010 as octal.
std::optional<std::uint32_t> dotted(const std::string& s) {
    std::uint32_t value = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        std::size_t start = i;
        unsigned part = 0;
        // The loop reads at most three digits, so "1000" stops after "100" and then fails the dot
        // or end check.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3) {
            part = part * 10 + static_cast<unsigned>(s[i] - '0');
            ++i;
        }
        const std::size_t digits = i - start;
        // Refuses an empty part, a part above 255, and a leading zero such as "010".
        if (digits == 0 || part > 255 || (digits > 1 && s[start] == '0')) {
            return std::nullopt;
        }
        value = (value << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= s.size() || s[i] != '.') {
                return std::nullopt;
            }
            ++i;
        }
    }
    return i == s.size() ? std::optional<std::uint32_t>(value) : std::nullopt;
}

std::string dotted_text(std::uint32_t value) {
    return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 255) + "." +
           std::to_string((value >> 8) & 255) + "." + std::to_string(value & 255);
}

std::string trimmed(const std::string& s) {
    // Dropping "\r" also copes with files that have CRLF line ends; a line of only blanks gives an
    // empty string.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The network a line names, or why it names none.
std::optional<SetRoute> network_of(const std::string& line, std::string& why) {
    std::string destination;
    std::string mask_text;
    std::optional<std::uint32_t> mask;
    if (auto slash = line.find('/'); slash != std::string::npos) {
        destination = trimmed(line.substr(0, slash));
        const std::string length = trimmed(line.substr(slash + 1));
        // Only one or two digits get through, so the std::stoi calls cannot overflow or throw;
        // "024" and "33" are refused.
        if (length.empty() || length.size() > 2 ||
            length.find_first_not_of("0123456789") != std::string::npos || std::stoi(length) > 32 ||
            (length.size() > 1 && length[0] == '0')) {
            why = "prefix length is not 0 to 32";
            return std::nullopt;
        }
        const int n = std::stoi(length);
        // n of 0 is taken apart because shifting a 32-bit value by 32 is undefined; n of 24 gives
        // 0xFFFFFF00.
        mask = n == 0 ? 0u : ~std::uint32_t{0} << (32 - n);
    } else {
        // Without a slash, the first "|", space or tab splits destination from mask.
        auto cut = line.find_first_of("| \t");
        if (cut == std::string::npos) {
            why = "no mask";
            return std::nullopt;
        }
        destination = trimmed(line.substr(0, cut));
        mask_text = trimmed(line.substr(cut + 1));
        mask = dotted(mask_text);
        if (!mask) {
            why = "mask is not a plain dotted address";
            return std::nullopt;
        }
        if (((~*mask) & (~*mask + 1)) != 0) {
            why = "mask is not a prefix";
            return std::nullopt;
        }
    }
    const auto address = dotted(destination);
    if (!address) {
        why = "destination is not a plain dotted address";
        return std::nullopt;
    }
    if ((*address & *mask) != *address) {
        why = "destination has bits outside its mask";
        return std::nullopt;
    }
    return SetRoute{destination, dotted_text(*mask)};
}

}  // namespace

NetworkFile read_network_file(std::istream& in) {
    NetworkFile file;
    std::string raw;
    std::size_t number = 0;
    while (std::getline(in, raw)) {
        // Counts every raw line, blank and comment lines included, so the numbers in skipped match
        // the file.
        ++number;
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::string why;
        auto route = network_of(line, why);
        // A valid network past the cap is still described in skipped, so none is lost without a
        // note.
        if (route && file.routes.size() >= kMaxSetRoutes) {
            why = "more than " + std::to_string(kMaxSetRoutes) + " networks";
            route.reset();
        }
        if (route) {
            file.routes.push_back(*route);
        } else {
            file.skipped.push_back("line " + std::to_string(number) + ": " + line + " (" + why +
                                   ")");
        }
    }
    return file;
}

void replace_route_set(sqlite::Database& db, const std::string& name,
                       const std::vector<SetRoute>& routes) {
    sqlite::Transaction tx(db);
    auto find = db.prepare("SELECT id FROM route_sets WHERE name = ?1");
    find.bind(1, name);
    std::int64_t set_id = 0;
    // A set that already exists keeps its id and position; its old routes are deleted first
    // because (set_id, position) is the key and positions restart at 1.
    if (find.step()) {
        set_id = find.integer(0);
        auto clear = db.prepare("DELETE FROM route_set_routes WHERE set_id = ?1");
        clear.bind(1, set_id);
        clear.run();
    } else {
        // A new set goes after all others: with no sets, COALESCE makes the first position 1.
        auto add = db.prepare(
            "INSERT INTO route_sets (name, position) "
            "VALUES (?1, (SELECT COALESCE(MAX(position), 0) + 1 FROM route_sets))");
        add.bind(1, name);
        add.run();
        set_id = db.last_insert_id();
    }
    // Routes are numbered 1..n in input order, and render uses these numbers as the r keys.
    std::int64_t position = 0;
    for (const auto& r : routes) {
        db.prepare(
              "INSERT INTO route_set_routes (set_id, position, destination, mask) "
              "VALUES (?1, ?2, ?3, ?4)")
            .bind(1, set_id)
            .bind(2, ++position)
            .bind(3, r.destination)
            .bind(4, r.mask)
            .run();
    }
    tx.commit();
}

bool remove_route_set(sqlite::Database& db, const std::string& name) {
    // Routes go first, because they reference the set row under the foreign keys.
    sqlite::Transaction tx(db);
    auto routes = db.prepare(
        "DELETE FROM route_set_routes WHERE set_id IN (SELECT id FROM route_sets WHERE name = "
        "?1)");
    routes.bind(1, name);
    routes.run();
    auto set = db.prepare("DELETE FROM route_sets WHERE name = ?1");
    set.bind(1, name);
    set.run();
    // changes() counts only the last statement, the set delete, so this is true only when a set of
    // that name existed.
    const bool removed = db.changes() > 0;
    tx.commit();
    return removed;
}

std::string render_route_sets(sqlite::Database& db) {
    // The LEFT JOIN keeps sets that have no routes, which then render as a bare header; ties in
    // position fall back to id.
    auto st = db.prepare(
        "SELECT s.name, r.position, r.destination, r.mask FROM route_sets s "
        "LEFT JOIN route_set_routes r ON r.set_id = s.id ORDER BY s.position, s.id, r.position");
    std::string out;
    std::string current;
    bool first = true;
    while (st.step()) {
        const std::string name = st.text(0);
        if (first || name != current) {
            out += "[" + name + "]\r\n";
            current = name;
            first = false;
        }
        if (!st.is_null(1)) {
            out +=
                "r" + std::to_string(st.integer(1)) + "=" + st.text(2) + "|" + st.text(3) + "\r\n";
        }
    }
    return out;
}

}  // namespace qor::backend
