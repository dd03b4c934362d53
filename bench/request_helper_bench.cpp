// The split rule over the value fields of a 10 000-line catalogue, beside the cost of merely
// copying the same texts (the anchor: what any parser must pay to touch the data).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "wire/request_helper.h"

namespace {

using qor::text;

// Lines shaped like the catalogue's values: scrambled address, name, online rate, type code,
// L2TP status.
const std::vector<text>& catalogue_values() {
    static const std::vector<text> values = [] {
        std::mt19937 rng(7);
        const char16_t scrambled[] =
            u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        const text areas[] = {u"北京电信", u"上海联通", u"广东移动", u"浙江电信", u"四川联通"};
        std::vector<text> out;
        out.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            text line;
            for (int k = 0; k < 44; ++k) {
                line.push_back(scrambled[rng() % 62]);
            }
            line += u"," + areas[rng() % 5] + u" " + qor::to_text(i % 100 + 1) + u"号线路";
            line += u"," + qor::to_text(static_cast<long long>(rng() % 100));
            line += u"," + qor::to_text(static_cast<long long>(rng() % 4));
            line += (rng() % 2 != 0) ? u",1" : u",0";
            out.push_back(std::move(line));
        }
        return out;
    }();
    return values;
}

void BM_split5_catalogue(benchmark::State& state) {
    const auto& values = catalogue_values();
    for (auto _ : state) {
        for (const text& v : values) {
            auto fields = qor::split_fields<5>(v, u",");
            benchmark::DoNotOptimize(fields);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_split5_catalogue)->Unit(benchmark::kMicrosecond);

void BM_copy_catalogue_anchor(benchmark::State& state) {
    const auto& values = catalogue_values();
    for (auto _ : state) {
        for (const text& v : values) {
            text copy = v;
            benchmark::DoNotOptimize(copy);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_copy_catalogue_anchor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
