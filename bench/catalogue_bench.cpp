// The line list as it arrives: parse a 10 000-line reply into the catalogue and list its largest
// area into the tree; re-sort a 10 000-node tree by delay after new measurements.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

#include "catalogue/line_catalogue.h"
#include "catalogue/line_tree.h"
#include "wire/deployment.h"
#include "wire/line_list.h"
#include "wire/transforms.h"

#ifdef QOR_HAVE_INIH
#include <ini.h>
#endif

namespace {

using namespace qor;

// 10 000 lines in 40 areas of growing size (the largest holds 487 lines), about 530 KB.
std::string make_reply() {
    const auto& scramble = default_deployment().scramble;
    std::string out;
    int line = 0;
    for (int area = 0; area < 40 && line < 10000; ++area) {
        out += "[区域" + std::to_string(area) + "-中转加速]\r\n";
        const int count = std::min(10000 - line, 12 + area * 500 / 41);
        for (int i = 0; i < count; ++i, ++line) {
            const std::string ip = "10." + std::to_string(line / 65536) + "." +
                                   std::to_string(line / 256 % 256) + "." +
                                   std::to_string(line % 256);
            out += "线路-" + std::to_string(area) + "-" + std::to_string(i) + "=" +
                   to_utf8(scramble3(from_utf8(ip), scramble)) + ",95%,1," +
                   std::to_string(i % 7 + 1) + "\r\n";
        }
    }
    return out;
}

const std::string& reply_utf8() {
    static const std::string reply = make_reply();
    return reply;
}

void BM_CatalogueParseAndListLargestArea(benchmark::State& state) {
    const text reply = from_utf8(reply_utf8());
    LineTree tree("vt1");
    std::size_t stored = 0;
    for (auto _ : state) {
        // As the browser lists an area: the tree's nodes point into the catalogue's store.
        tree.clear();
        LineList catalogue(reply);
        const auto areas = catalogue.sections();
        const auto largest =
            std::max_element(areas.begin(), areas.end(), [&](const text& a, const text& b) {
                return catalogue.entry_count(a) < catalogue.entry_count(b);
            });
        const AreaLines lines = catalogue.area(*largest);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines.value(i).empty()) {
                tree.add_line(lines, i);
            }
        }
        stored = catalogue.stored_bytes();
        benchmark::DoNotOptimize(tree.size());
    }
    state.counters["reply_kB"] = static_cast<double>(reply_utf8().size()) / 1024.0;
    state.counters["catalogue_kB"] = static_cast<double>(stored) / 1024.0;
    state.counters["listed"] = static_cast<double>(tree.size());
}
BENCHMARK(BM_CatalogueParseAndListLargestArea)->Unit(benchmark::kMillisecond);

#ifdef QOR_HAVE_INIH
void BM_InihParseOnly(benchmark::State& state) {
    const std::string& reply = reply_utf8();
    for (auto _ : state) {
        long entries = 0;
        ini_parse_string(
            reply.c_str(),
            [](void* user, const char*, const char*, const char*) {
                ++*static_cast<long*>(user);
                return 1;
            },
            &entries);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_InihParseOnly)->Unit(benchmark::kMillisecond);
#endif

void fill_delays(LineTree& tree, std::mt19937& rng) {
    std::uniform_int_distribution<int> delay(1, 900);
    for (std::size_t i = 0; i < tree.size(); ++i) {
        auto& node = *tree.find(tree.nodes()[i].id);
        tree.set_delay(node, rng() % 8 == 0 ? text(u"NA") : to_text(delay(rng)));
    }
}

void BM_SortTreeByDelay(benchmark::State& state) {
    LineTree tree("vt1");
    for (int i = 0; i < state.range(0); ++i) {
        ps record;
        record.name = u"line" + to_text(i);
        tree.add(std::move(record));
    }
    std::mt19937 rng(7);
    for (auto _ : state) {
        state.PauseTiming();
        fill_delays(tree, rng);
        state.ResumeTiming();
        tree.sort();
    }
}
// 1 000, 10 000 and 100 000 nodes: the growth from one size to the next shows whether the sort
// stays n log n (a tenfold tree should cost about 12 times as much, not more).
BENCHMARK(BM_SortTreeByDelay)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Anchor: the standard library's stable sort of as many plain integer keys.
void BM_StableSortIntegers(benchmark::State& state) {
    std::mt19937 rng(7);
    std::vector<long long> keys(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& k : keys) {
            k = rng() % 900;
        }
        state.ResumeTiming();
        std::stable_sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_StableSortIntegers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
