/*
 * Reads line values from the catalogue; each value is a comma-separated string whose fields are,
 * by position, the scrambled server address, the online rate, the L2TP flag and the type code.
 * line_value_fields cuts a value into views for the tree's listing, and line_fields copies the
 * pieces through split_fields for single lookups. The dial and record builders use these fields
 * and unscramble field 0 only when an address is needed.
 */
#include "catalogue/line_catalogue.h"

#include "ui/languages.h"
#include "wire/request_helper.h"
#include "wire/transforms.h"

namespace qor {

namespace {
constexpr TextPair kL2tpYes{u"支持", u"yes"};
constexpr TextPair kL2tpNo{u"不支持", u"-"};
}  // namespace

std::array<StoredText, 5> line_value_fields(StoredText value) {
    std::array<StoredText, 5> out;
    std::size_t filled = 0;
    StoredText rest = value;
    // Empty pieces take no slot, the last piece is whatever follows the final comma, pieces after
    // the fifth are dropped, and unfilled slots stay empty; for example "a,,b,c" gives a, b, c and
    // two empty fields.
    while (filled < out.size()) {
        const auto p = rest.find(u',');
        if (p == text_view::npos) {
            out[filled++] = rest;
            break;
        }
        if (p > 0) {
            out[filled++] = rest.substr(0, p);
        }
        rest = rest.substr(p + 1);
    }
    return out;
}

// The default of 0 makes unparsable text count as no support: " 1" means yes, while "yes" or "2"
// means no.
bool supports_l2tp(StoredText field) {
    // Read as a whole number, as the text would be: spaces and a sign allowed.
    return to_int_or(field.to_text(), 0) == 1;
}

text l2tp_text(bool supported, std::int32_t lang_code, const TraditionalTable& traditional) {
    return pick_text(supported ? kL2tpYes : kL2tpNo, lang_code, traditional);
}

std::optional<std::array<text, 5>> line_fields(const LineList& catalogue, text_view area,
                                               text_view line) {
    const StoredText value = catalogue.stored_value(area, line);
    // An empty stored value is how an unknown line shows, so it yields no fields.
    if (value.empty()) {
        return std::nullopt;
    }
    return split_fields<5>(value.to_text(), u",");
}

text line_server(const LineList& catalogue, text_view area, text_view line,
                 const ScrambleParams& scramble) {
    const auto fields = line_fields(catalogue, area, line);
    // An unknown line gives an empty address, never an unscramble of nothing.
    return fields ? unscramble3((*fields)[0], scramble) : text{};
}

std::optional<DialLine> dial_line(const LineList& catalogue, text_view area, text_view name,
                                  const ps* node, const ScrambleParams& scramble) {
    if (catalogue.stored_value(area, name).empty()) {
        return std::nullopt;
    }
    // The tree record wins when its name matches, and its type code is taken from the record
    // rather than from the catalogue.
    if (node != nullptr && node->name == name) {
        return DialLine{line_address(*node, scramble), node->marknum};
    }
    const auto fields = line_fields(catalogue, area, name);
    // The value was found non-empty above, so line_fields returns fields here; field 0 is the
    // address and field 3 is the type code.
    return DialLine{unscramble3((*fields)[0], scramble), (*fields)[3]};
}

text line_address(const ps& record, const ScrambleParams& scramble) {
    return unscramble3(record.scrambled_server, scramble);
}

std::optional<ps> make_line_record(const LineList& catalogue, text_view area, text_view key,
                                   std::int32_t lang_code, const TraditionalTable& traditional) {
    // Reads the stored value for (area, key) and hands it to the overload below, which rejects an
    // empty one.
    return make_line_record(key, catalogue.stored_value(area, key), lang_code, traditional);
}

std::optional<ps> make_line_record(text_view key, StoredText value, std::int32_t lang_code,
                                   const TraditionalTable& traditional) {
    if (value.empty()) {
        return std::nullopt;
    }
    const auto fields = line_value_fields(value);
    // The record is built in place with its defaults and then filled field by field.
    std::optional<ps> result(std::in_place);
    ps& record = *result;
    record.scrambled_server = fields[0].to_text();
    record.name = text(key);
    // Every new record starts with the "NA" delay word, which the tree treats as not measured.
    record.delay = u"NA";
    record.onlinerate = fields[1].to_text();
    // The L2TP column is stored as text in the language of the moment, so a later language change
    // does not alter records already made.
    record.l2tpstatus = l2tp_text(supports_l2tp(fields[2]), lang_code, traditional);
    record.marknum = fields[3].to_text();
    return result;
}

}  // namespace qor
