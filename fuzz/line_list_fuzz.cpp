// The line list as it arrives: GBK bytes, decoded, read as an INI document, every line made into
// a tree record, its fields and its dialable server address.

#include <cstdlib>

#include "catalogue/line_catalogue.h"
#include "fuzz/fuzz_input.h"
#include "platform/linux/iconv/gbk_decoder.h"
#include "ui/languages.h"
#include "wire/ini_document.h"
#include "wire/transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::TraditionalTable traditional = [] {
        qor::TraditionalTable t;
        t.add(u'线', u'線');
        return t;
    }();
    const auto& scramble = qor::default_deployment().scramble;
    const qor::text reply = qor::linux_impl::decode_gbk(qor::fuzz::bytes(data, size));
    const qor::LineList catalogue(reply);
    // The compact list reads the text exactly as the general INI document does.
    const qor::IniDocument document(reply);
    if (catalogue.sections() != document.sections()) {
        std::abort();
    }
    for (const auto& area : catalogue.sections()) {
        const auto lines = catalogue.area(area);
        const auto entries = document.entry_views(area);
        if (lines.size() != catalogue.entry_count(area) || lines.size() != entries.size()) {
            std::abort();
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto key = lines.key(i);
            const auto value = lines.value(i);
            if (key != entries[i].first || !(value == entries[i].second)) {
                std::abort();
            }
            const auto record =
                qor::make_line_record(catalogue, area, key, qor::kLangTraditional, traditional);
            const auto fields = qor::line_fields(catalogue, area, key);
            // A value and its record exist together, and the record's address is the one the
            // connect dials.
            if (record.has_value() != fields.has_value() || record.has_value() == value.empty()) {
                std::abort();
            }
            const qor::text server = qor::line_server(catalogue, area, key, scramble);
            const auto dial = qor::dial_line(catalogue, area, key, nullptr, scramble);
            if (record && (qor::line_address(*record, scramble) != server || !dial ||
                           dial->server != server || dial->type != record->marknum)) {
                std::abort();
            }
        }
    }
    return 0;
}
