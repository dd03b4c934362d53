#include "catalogue/line_catalogue.h"

#include "ui/languages.h"
#include "wire/request_helper.h"
#include "wire/transforms.h"

namespace qor {

namespace {
constexpr TextPair kL2tpYes{u"支持", u"yes"};
constexpr TextPair kL2tpNo{u"不支持", u"-"};

// The five fields of a line value as views into the catalogue, cut exactly as split_fields cuts
// them (empty pieces between commas are skipped). Listing an area makes one record per line, and
// copying each field out first cost an allocation per field.
std::array<text_view, 5> field_views(text_view value) {
    std::array<text_view, 5> out;
    std::size_t filled = 0;
    text_view rest = value;
    while (filled < out.size()) {
        const auto p = rest.find(u',');
        if (p == text_view::npos) {
            out[filled++] = rest;
            break;
        }
        if (p > 0) {
            out[filled++] = rest.substr(0, p);
        }
        rest.remove_prefix(p + 1);
    }
    return out;
}
}  // namespace

std::optional<std::array<text, 5>> line_fields(const IniDocument& catalogue, text_view area,
                                               text_view line) {
    const text_view value = catalogue.value_view(area, line);
    if (value.empty()) {
        return std::nullopt;
    }
    return split_fields<5>(value, u",");
}

text line_server(const IniDocument& catalogue, text_view area, text_view line,
                 const ScrambleParams& scramble) {
    const auto fields = line_fields(catalogue, area, line);
    return fields ? unscramble3((*fields)[0], scramble) : text{};
}

std::optional<DialLine> dial_line(const IniDocument& catalogue, text_view area, text_view name,
                                  const ps* node, const ScrambleParams& scramble) {
    if (catalogue.value_view(area, name).empty()) {
        return std::nullopt;
    }
    if (node != nullptr && node->name == name) {
        return DialLine{line_address(*node, scramble), node->marknum};
    }
    const auto fields = line_fields(catalogue, area, name);
    return DialLine{unscramble3((*fields)[0], scramble), (*fields)[3]};
}

text line_address(const ps& record, const ScrambleParams& scramble) {
    return unscramble3(record.scrambled_server, scramble);
}

std::optional<ps> make_line_record(const IniDocument& catalogue, text_view area, text_view key,
                                   std::int32_t lang_code, const TraditionalTable& traditional) {
    return make_line_record(key, catalogue.value_view(area, key), lang_code, traditional);
}

std::optional<ps> make_line_record(text_view key, text_view value, std::int32_t lang_code,
                                   const TraditionalTable& traditional) {
    if (value.empty()) {
        return std::nullopt;
    }
    const auto fields = field_views(value);
    // Built in place inside the optional: the record is not moved on its way out.
    std::optional<ps> result(std::in_place);
    ps& record = *result;
    record.scrambled_server = text(fields[0]);
    record.name = text(key);
    record.delay = u"NA";
    record.onlinerate = text(fields[1]);
    const bool l2tp = to_int_or(fields[2], 0) == 1;
    record.l2tpstatus = pick_text(l2tp ? kL2tpYes : kL2tpNo, lang_code, traditional);
    record.marknum = text(fields[3]);
    return result;
}

}  // namespace qor
