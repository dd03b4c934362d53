// Unscrambling the address fields of a large line list, and Traditional Chinese conversion of
// interface messages, each beside a plain copy or decode of the same data as its anchor.

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "wire/deployment.h"
#include "wire/transforms.h"

namespace {

using qor::text;

// Address fields of a 10 000-line catalogue, scrambled as the back end sends them.
const std::vector<text>& scrambled_addresses() {
    static const std::vector<text> fields = [] {
        std::mt19937 rng(42);
        std::vector<text> out;
        out.reserve(10'000);
        for (int i = 0; i < 10'000; ++i) {
            const text address =
                i % 4 == 0
                    ? u"line" + qor::to_text(i) + u".vpn.qorvpn.example"
                    : qor::to_text(1 + rng() % 223) + u"." + qor::to_text(rng() % 256) + u"." +
                          qor::to_text(rng() % 256) + u"." + qor::to_text(1 + rng() % 254);
            out.push_back(qor::scramble3(address, qor::default_deployment().scramble));
        }
        return out;
    }();
    return fields;
}

void BM_unscramble3_catalogue(benchmark::State& state) {
    const auto& fields = scrambled_addresses();
    const auto& params = qor::default_deployment().scramble;
    for (auto _ : state) {
        for (const text& field : fields) {
            benchmark::DoNotOptimize(qor::unscramble3(field, params));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(fields.size()));
}
BENCHMARK(BM_unscramble3_catalogue)->Unit(benchmark::kMillisecond);

// Anchor: a single Base64 decode of the same fields (one of the three stages).
void BM_b64decode_catalogue_anchor(benchmark::State& state) {
    const auto& fields = scrambled_addresses();
    for (auto _ : state) {
        for (const text& field : fields) {
            benchmark::DoNotOptimize(qor::b64decode(field));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(fields.size()));
}
BENCHMARK(BM_b64decode_catalogue_anchor)->Unit(benchmark::kMillisecond);

const text kMessage =
    u"连接服务器失败，请检查您的网络连接后重试。如果问题仍然存在，请更换线路或联系客服。"
    u"当前线路：广东电信 3 (PPTP)，在线时间 01:23:45，已用流量 12.5 MB。";

const qor::TraditionalTable& table() {
    static const qor::TraditionalTable loaded = [] {
        qor::TraditionalTable t;
        t.load_opencc_file(qor::TraditionalTable::default_path());
        return t;
    }();
    return loaded;
}

void BM_to_traditional_message(benchmark::State& state) {
    if (table().size() == 0) {
        state.SkipWithError("OpenCC character table not installed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(table().to_traditional(kMessage));
    }
}
BENCHMARK(BM_to_traditional_message);

// Anchor: copying the same message.
void BM_copy_message_anchor(benchmark::State& state) {
    for (auto _ : state) {
        text copy(kMessage);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_copy_message_anchor);

void BM_load_opencc_table(benchmark::State& state) {
    for (auto _ : state) {
        qor::TraditionalTable t;
        benchmark::DoNotOptimize(t.load_opencc_file(qor::TraditionalTable::default_path()));
    }
}
BENCHMARK(BM_load_opencc_table)->Unit(benchmark::kMillisecond);

// Anchor: reading the same file without parsing it.
void BM_read_opencc_file_anchor(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(qor::TraditionalTable::default_path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        benchmark::DoNotOptimize(bytes.str());
    }
}
BENCHMARK(BM_read_opencc_file_anchor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
