// The line list as it arrives: GBK bytes, decoded, read as an INI document, every line made into
// a tree record, its fields and its dialable server address.

#include <cstdlib>

#include "catalogue/line_catalogue.h"
#include "fuzz/fuzz_input.h"
#include "platform/linux/iconv/gbk_decoder.h"
#include "ui/languages.h"
#include "wire/transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::TraditionalTable traditional = [] {
        qor::TraditionalTable t;
        t.add(u'线', u'線');
        return t;
    }();
    const auto& scramble = qor::default_deployment().scramble;
    const qor::IniDocument catalogue(qor::linux_impl::decode_gbk(qor::fuzz::bytes(data, size)));
    for (const auto& area : catalogue.sections()) {
        const auto entries = catalogue.entry_views(area);
        if (entries.size() != catalogue.entry_count(area)) {
            std::abort();
        }
        for (const auto& [key, value] : entries) {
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
