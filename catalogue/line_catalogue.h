#pragma once
// Lookups of a line in the catalogue: its fields, its server address, and the record a tree node
// carries.

#include <array>
#include <optional>

#include "catalogue/line_record.h"
#include "wire/deployment.h"
#include "wire/line_list.h"

namespace qor {

class TraditionalTable;

// The five comma-separated fields of (area, line); nullopt when the line is unknown (empty value).
std::optional<std::array<text, 5>> line_fields(const LineList& catalogue, text_view area,
                                               text_view line);

// The dialable server address of (area, line); empty when the line is unknown.
text line_server(const LineList& catalogue, text_view area, text_view line,
                 const ScrambleParams& scramble);

// What the connect needs of a line: its dialable address and its type code.
struct DialLine {
    text server;
    text type;
};

// The dialable server address of a tree record (unscrambled now: listing leaves it scrambled).
text line_address(const ps& record, const ScrambleParams& scramble);

// The line `name` of `area` for the connect: taken from `node` when that tree record is the
// line's, else read from the catalogue; nullopt when the catalogue holds no value for it.
std::optional<DialLine> dial_line(const LineList& catalogue, text_view area, text_view name,
                                  const ps* node, const ScrambleParams& scramble);

// The five fields of a line value as the catalogue stores them, cut exactly as split_fields cuts
// them (empty pieces between commas are skipped); views into the value.
std::array<StoredText, 5> line_value_fields(StoredText value);

// The L2TP support of field 2: the whole number 1.
bool supports_l2tp(StoredText field);

// The L2TP column's text for a line, in the interface language of the moment.
text l2tp_text(bool supported, std::int32_t lang_code, const TraditionalTable& traditional);

// The tree node record of a line from its key and value; nullopt for an empty value.
std::optional<ps> make_line_record(text_view key, StoredText value, std::int32_t lang_code,
                                   const TraditionalTable& traditional);

// The tree node record of (area, key); nullopt for an entry with an empty value. The L2TP text
// follows the interface language at the moment of listing.
std::optional<ps> make_line_record(const LineList& catalogue, text_view area, text_view key,
                                   std::int32_t lang_code, const TraditionalTable& traditional);

}  // namespace qor
