// One pass of the batch speed test over N lines on loopback (127.0.0.1 .. 127.0.0.N), through the
// real test, the real ICMP socket and the real-time event loop: the pass's wall time against the
// pacing floor of N x 50 ms, and the process's CPU per echo. The anchor is fping pinging the same
// hosts with the same pacing and echo settings, measured in the same run.
//
// Every wait is bounded by a deadline: a pass that never finishes reports an error instead of
// hanging. Needs root (raw socket) or a ping_group_range that admits the user.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <atomic>
#include <string>
#include <vector>

#include "catalogue/batch_speed_test.h"
#include "catalogue/line_catalogue.h"
#include "catalogue/line_delays.h"
#include "catalogue/line_tree.h"
#include "platform/linux/icmp_echo_socket.h"
#include "platform/linux/realtime_event_loop.h"
#include "sim/recording_toolkit.h"
#include "ui/controls.h"
#include "ui/messenger.h"
#include "wire/transforms.h"

extern char** environ;

namespace {

using namespace qor;
using linux_impl::IcmpEchoSocket;
using linux_impl::RealtimeEventLoop;

double cpu_seconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double self_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpu_seconds(u);
}

std::vector<std::string> loopback_hosts(int n) {
    std::vector<std::string> hosts;
    for (int i = 1; i <= n; ++i) {
        hosts.push_back("127.0.0." + std::to_string(i));
    }
    return hosts;
}

// The main window's pieces the batch test works on, with N loopback lines listed.
struct BatchRig {
    explicit BatchRig(RealtimeEventLoop& loop, IcmpEcho& icmp, int lines)
        : messenger(toolkit, traditional, lang_code, title),
          Timer1(loop, 2000),
          test({window, IPAddrTxt, btn_speed, vt1, lbl_info, sb001, Timer1},
               {messenger, loop, icmp, batch_testing, delays, scramble}) {
        int i = 0;
        for (const auto& host : loopback_hosts(lines)) {
            ps record;
            record.scrambled_server = scramble3(from_utf8(host), scramble);
            record.name = u"line" + to_text(++i);
            vt1.add(std::move(record));
        }
        IPAddrTxt.set_text(line_address(vt1.record(*vt1.first()), scramble));
        btn_speed.set_caption(u"批量测速");
        Timer1.set_on_tick([this] { test.Timer1Timer(); });
    }

    const ScrambleParams& scramble = default_deployment().scramble;
    sim::RecordingToolkit toolkit;
    TraditionalTable traditional;
    std::int32_t lang_code = 1;
    text title = u"bench";
    Messenger messenger;
    WindowModel window;
    ComboBox IPAddrTxt{"IPAddrTxt"};
    Button btn_speed{"btn_speed"};
    LineTree vt1{"vt1"};
    Label lbl_info{"lbl_info"};
    Label sb001{"sb001"};
    Timer Timer1;
    std::atomic<bool> batch_testing{false};
    LineDelays delays;
    BatchSpeedTest test;
};

void BM_BatchPassOnLoopback(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const double floor_s = lines * BatchSpeedTest::kPacingMs / 1000.0;
    RealtimeEventLoop loop;
    IcmpEchoSocket icmp(loop);
    if (!icmp.unavailable_reason().empty()) {
        state.SkipWithError(icmp.unavailable_reason().c_str());
        return;
    }
    double wall_total = 0;
    double cpu_total = 0;
    int incomplete = 0;
    for (auto _ : state) {
        BatchRig rig(loop, icmp, lines);
        const double cpu_before = self_cpu_seconds();
        const std::uint64_t start = loop.tick_count();
        const auto t0 = std::chrono::steady_clock::now();
        rig.test.btn_speedClick();
        // A click that starts nothing (no line chosen, no ICMP socket) arms no timer: a wait
        // for the pass would then only end at its deadline.
        if (!rig.test.pass_running()) {
            state.SkipWithError("the batch button started no pass");
            break;
        }
        // The pass is over when every line of pass 1 has its result, or (had a mid-pass re-sort
        // made it skip a line) when pass 2 has begun. Bounded: the pass plus the echo time-out.
        const bool finished = loop.run_until(
            [&] {
                return rig.test.pass() > 1 ||
                       rig.test.lines_done_in_pass() == static_cast<int>(rig.vt1.size());
            },
            start + static_cast<std::uint64_t>(lines * BatchSpeedTest::kPacingMs +
                                               BatchSpeedTest::kTimeoutMs + 2000));
        const auto t1 = std::chrono::steady_clock::now();
        const double cpu = self_cpu_seconds() - cpu_before;
        if (!finished) {
            state.SkipWithError("the pass did not finish before its deadline");
            break;
        }
        if (rig.test.pass() > 1) {
            ++incomplete;
        }
        // Pause, and let the echoes still in flight come back before the rig goes.
        rig.test.btn_speedClick();
        loop.run_until([&] { return rig.test.tp1().busy() == 0 && !rig.test.pass_running(); },
                       loop.tick_count() + BatchSpeedTest::kTimeoutMs + 1000);
        const double wall = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(wall);
        wall_total += wall;
        cpu_total += cpu;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_s"] = floor_s;
    state.counters["x_floor"] = n > 0 ? wall_total / n / floor_s : 0;
    state.counters["cpu_us_per_echo"] = n > 0 ? cpu_total / n / lines * 1e6 : 0;
    state.counters["passes_cut_short"] = incomplete;
}
BENCHMARK(BM_BatchPassOnLoopback)
    ->Arg(40)
    ->Arg(100)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// fping over the same hosts: one echo each, 50 ms apart, 56 data bytes, TTL 64, 4 s time-out.
// Its CPU is the child's own, read from wait4().
void BM_FpingSameHosts(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const auto hosts = loopback_hosts(lines);
    std::vector<std::string> args = {"fping", "-q", "-c", "1",  "-i", "50", "-p",
                                     "50",    "-b", "56", "-H", "64", "-t", "4000"};
    args.insert(args.end(), hosts.begin(), hosts.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    double cpu_total = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "fping", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            state.SkipWithError("fping could not be started (scripts/setup.sh installs it)");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const auto t1 = std::chrono::steady_clock::now();
        // fping exits 1 when some host did not answer: loopback always does.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("fping failed or a loopback host did not answer");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        cpu_total += cpu_seconds(usage);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_us_per_echo"] = n > 0 ? cpu_total / n / lines * 1e6 : 0;
}
BENCHMARK(BM_FpingSameHosts)
    ->Arg(40)
    ->Arg(100)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
