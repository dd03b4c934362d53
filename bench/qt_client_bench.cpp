// The desktop client against a loopback qor-backend holding a 10 000-line catalogue (one area,
// so the tree lists every line):
//   - login click to filled tree: the login's three exchanges, the first-show work and the
//     repaint of the tree (the one-second first-show timer itself is left out);
//   - resident memory of a client process after that login, beside a bare Qt window measured
//     the same way, and beside one showing a line of Chinese text in regular and bold (a child
//     process each, offscreen platform).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/application.h"
#include "app/form6.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "gui/form6_view.h"
#include "gui/frmlogin_view.h"
#include "gui/frmmain_view.h"
#include "gui/http_page_loader.h"
#include "gui/qt_toolkit.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "platform/linux/sodium_secrets.h"
#include "platform/linux/sqlite_store.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/wait_pumping.h"
#include "sim/sim_host.h"
#include "ui/languages.h"
#include "wire/deployment.h"
#include "wire/digests.h"
#include "wire/transforms.h"

namespace {

using namespace qor;
namespace fs = std::filesystem;

constexpr int kLines = 10000;

std::string run_for_output(const std::vector<std::string>& argv) {
    std::string command;
    for (const auto& a : argv) {
        command += "'" + a + "' ";
    }
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        pclose(pipe);
    }
    return output;
}

// A qor-backend child serving the catalogue on a free loopback port, and a deployment file
// pointing the client at it.
class LoopbackBackend {
public:
    LoopbackBackend()
        : dir_(fs::temp_directory_path() / ("qor-bench-" + std::to_string(getpid()))) {
        fs::create_directories(dir_);
        const auto db = (dir_ / "bench.db").string();
        {
            std::ofstream tsv(dir_ / "lines.tsv");
            for (int i = 0; i < kLines; ++i) {
                tsv << "香港\t香港线路" << i << "\tHK line " << i << "\t10." << (i / 256) % 256
                    << "." << i % 256 << ".1\t" << 50 + i % 50 << "%\t" << i % 2 << "\t1\n";
            }
        }
        run_for_output({QOR_BACKEND_PROGRAM, "area", "add", "--db", db, "--name", "香港"});
        run_for_output({QOR_BACKEND_PROGRAM, "line", "import", "--db", db, "--file",
                        (dir_ / "lines.tsv").string()});
        run_for_output({QOR_BACKEND_PROGRAM, "account", "add", "--db", db, "--user", "bench",
                        "--password", "bench123", "--days", "30"});
        const auto port_file = (dir_ / "port").string();
        pid_ = fork();
        if (pid_ == 0) {
            std::freopen("/dev/null", "w", stdout);
            execl(QOR_BACKEND_PROGRAM, QOR_BACKEND_PROGRAM, "serve", "--db", db.c_str(), "--listen",
                  "127.0.0.1:0", "--port-file", port_file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string port;
        for (int i = 0; i < 200 && port.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            std::ifstream in(port_file);
            std::getline(in, port);
        }
        const std::string host = "127.0.0.1:" + port;
        std::ofstream ini(dir_ / "deployment.ini");
        ini << "discovery_host=" << host << "\ndiscovery_host_fallback=" << host
            << "\naccount_host_fallback=" << host << "\naccount_windows_host_fallback=" << host
            << "\nbanner_host=" << host << "\n";
    }
    ~LoopbackBackend() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string deployment_file() const { return (dir_ / "deployment.ini").string(); }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    pid_t pid_ = -1;
};

LoopbackBackend* backend = nullptr;

// Everything the client's main() wires, with the dial-up service and the hotkey simulated.
struct ClientFacilities {
    explicit ClientFacilities(const fs::path& dir)
        : deployment(*load_deployment_file((dir / "deployment.ini").string())),
          store((dir / "config" / "settings.db").string(),
                (dir / "system" / "machine.db").string()),
          secrets((dir / "config").string()),
          toolkit(views),
          app(Platform{loop, toolkit, HttpServices{transport, codec}, store, secrets, deployment,
                       traditional, stand_ins.routing, stand_ins.dns_servers,
                       stand_ins.browser_data, stand_ins.dialup, stand_ins.hotkeys,
                       stand_ins.processes, stand_ins.services, stand_ins.icmp, stand_ins.identity,
                       stand_ins.host_journal, stand_ins.tunnel_dns, stand_ins.ipv6_guard},
              u"/nonexistent/") {
        app.title = text(kProductTitle.zh);
    }
    Deployment deployment;
    qt::QtEventLoop loop;
    linux_impl::CurlHttp transport;
    linux_impl::IconvCodec codec;
    linux_impl::SqliteStore store;
    linux_impl::SodiumSecrets secrets;
    TraditionalTable traditional;
    // The host stays untouched: routes, DNS servers, browser data and dial-up live in memory.
    sim::SimHost stand_ins{loop};
    qt::ViewRegistry views;
    qt::QtToolkit toolkit;
    Application app;
};

// CPU time of this process alone (the back end is a child of its own and not counted).
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_LoginClickToFilledTree(benchmark::State& state) {
    double click_cpu_ms = 0;
    for (auto _ : state) {
        ClientFacilities client(backend->dir());
        Tfrmmain frmmain(client.app);
        qt::FrmmainView view(frmmain, client.toolkit, nullptr);
        view.show();
        Tfrmlogin login(client.app, frmmain);
        login.FormCreate();
        login.edt_user.user_edit(u"bench");
        login.edt_pass.user_edit(u"bench123");
        QCoreApplication::processEvents();

        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = process_cpu_ms();
        login.btn_login.click();
        frmmain.FormShow();
        frmmain.mainshowTimer();
        view.repaint();
        QCoreApplication::processEvents();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        click_cpu_ms += process_cpu_ms() - cpu_start;

        if (frmmain.vt1.size() != static_cast<std::size_t>(kLines)) {
            state.SkipWithError("the tree did not fill: is qor-backend built?");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    // The client's own work from click to filled tree; the CPU column also holds the setup of
    // each iteration's windows.
    state.counters["client_cpu_ms"] = click_cpu_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoginClickToFilledTree)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Anchor: the login's three exchanges alone (discovery, account check, line list) over the same
// transport, with no client logic and no window.
void BM_LoginExchangesAlone(benchmark::State& state) {
    const auto deployment = *load_deployment_file(backend->deployment_file());
    const auto host = to_utf8(deployment.discovery_host);
    const auto digests = login_digests(u"bench", u"bench123", deployment.digests);
    linux_impl::CurlHttp transport;
    const std::string pages = "http://" + host + "/sysadmin/useradmin/";
    std::size_t list_bytes = 0;
    for (auto _ : state) {
        const auto discovery = transport.get(pages + "netcheckqor66.php", {});
        const auto account = transport.post_form(pages + "usercheckqor66.php",
                                                 "UserID=bench&Upassword=bench123", {});
        const auto list = transport.get(
            pages + "vpnlistqor66.php?viewstr=" + to_utf8(digests.list_token) + "&&viewuser=bench",
            {});
        list_bytes = list ? list->size() : 0;
        benchmark::DoNotOptimize(discovery);
        benchmark::DoNotOptimize(account);
    }
    if (list_bytes == 0) {
        state.SkipWithError("the line list did not arrive");
    }
    state.counters["list_KiB"] = static_cast<double>(list_bytes) / 1024.0;
}
BENCHMARK(BM_LoginExchangesAlone)->Unit(benchmark::kMillisecond)->Iterations(10);

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

void settle(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Child: a bare top-level window of the main window's size; with `chinese`, it shows one line of
// Chinese text in regular and one in bold, which loads the fonts any Chinese window needs.
int measure_bare_window(int argc, char** argv, bool chinese) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(797, 513);
    if (chinese) {
        auto* regular = new QLabel(QStringLiteral("香港线路 在线率 延时"), &window);
        regular->move(10, 10);
        auto* bold = new QLabel(QStringLiteral("<b>香港线路 在线率 延时</b>"), &window);
        bold->move(10, 40);
    }
    window.show();
    settle(1500);
    std::printf("%ld\n", resident_kib());
    return 0;
}

// Child: the client logs in through its login window and shows the filled main window.
int measure_client(int argc, char** argv, const fs::path& dir) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ClientFacilities client(dir);
    qt::HttpPageLoader pages(client.transport, client.codec, client.loop);
    client.views.add<Tfrmlogin>([&](Tfrmlogin& m) {
        QTimer::singleShot(0, [&m] {
            m.edt_user.user_edit(u"bench");
            m.edt_pass.user_edit(u"bench123");
            m.btn_login.click();
        });
        return std::make_unique<qt::FrmloginView>(m, &pages);
    });
    client.views.add<TForm6>([](TForm6& m) { return std::make_unique<qt::Form6View>(m); });
    client.views.add<Tfrmmain>(
        [&](Tfrmmain& m) { return std::make_unique<qt::FrmmainView>(m, client.toolkit, &pages); });
    if (!client.app.start()) {
        return 1;
    }
    wait_pumping(client.loop, 2500);  // the first-show tick fills the tree; pages arrive
    const bool filled = client.app.frmmain()->vt1.size() == static_cast<std::size_t>(kLines);
    if (filled) {
        if (getenv("TRIM")) {
            malloc_trim(0);
        }
        std::printf("%ld\n", resident_kib());
    }
    client.toolkit.release_windows();
    return filled ? 0 : 1;
}

double child_resident_mib(const char* mode) {
    const auto self = fs::read_symlink("/proc/self/exe").string();
    const auto out = run_for_output({self, mode, backend->dir().string()});
    const long kib = out.empty() ? -1 : std::atol(out.c_str());
    return kib > 0 ? kib / 1024.0 : -1.0;
}

void BM_ResidentMemoryAfterLogin(benchmark::State& state) {
    double client = -1;
    double bare = -1;
    double bare_chinese = -1;
    for (auto _ : state) {
        client = child_resident_mib("--measure-client");
        bare = child_resident_mib("--measure-bare-window");
        bare_chinese = child_resident_mib("--measure-bare-chinese-window");
    }
    if (client < 0 || bare < 0 || bare_chinese < 0) {
        state.SkipWithError("a measuring child failed");
        return;
    }
    state.counters["client_MiB"] = client;
    state.counters["bare_qt_window_MiB"] = bare;
    state.counters["bare_chinese_window_MiB"] = bare_chinese;
}
BENCHMARK(BM_ResidentMemoryAfterLogin)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc >= 3 && std::string(argv[1]) == "--measure-bare-window") {
        return measure_bare_window(argc, argv, false);
    }
    if (argc >= 3 && std::string(argv[1]) == "--measure-bare-chinese-window") {
        return measure_bare_window(argc, argv, true);
    }
    if (argc >= 3 && std::string(argv[1]) == "--measure-client") {
        return measure_client(argc, argv, argv[2]);
    }
    QApplication app(argc, argv);
    LoopbackBackend loopback;
    backend = &loopback;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
