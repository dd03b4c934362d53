// qorctl, the program itself, against a real qor-backend on loopback with the simulated dial-up
// service: each command's text and JSON output, the remembered login, and the exit status of
// every failure a script must tell apart.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "backend_fixture.h"
#include "ctl_options.h"
#include "exit_codes.h"
#include "hostnet/l2tp_preparation.h"
#include "platform/linux/sqlite_store.h"
#include "qorctl_runner.h"

namespace qor {
namespace {

using ctl::ExitCode;
using test::CtlResult;
using Args = std::vector<std::string>;

// A loopback port nothing listens on: bound, then closed again.
int closed_port() {
    // With the port left at zero, the kernel picks a free loopback port, and getsockname reads the
    // chosen one back; after the close nothing listens there, so the back end down case has an
    // address to fail against.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so the store
// check can add a -wal file that may not exist.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the real qorctl program against one back end shared by the whole suite. Each test gets its
// own folder tree and scenario, so a login remembered in one test never reaches another.
class QorctlTest : public ::testing::Test {
protected:
    // Created before the first test and deleted after the last, so every test talks to the same
    // back end process.
    static void SetUpTestSuite() { backend_ = new test::BackendProcess(); }
    static void TearDownTestSuite() {
        delete backend_;
        backend_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(backend_->ready()) << backend_->error();
        // count_ only grows, so the tests get ctl-1, ctl-2 and so on in run order; remove_all
        // clears anything already under that name.
        folder_ = backend_->folder() / ("ctl-" + std::to_string(++count_));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "cfg");
        // cfg holds the per-user store and sys the machine-wide one that the connect test writes
        // into; the run folder is not made here.
        std::filesystem::create_directories(folder_ / "sys");
        // The demo's first relay line connects at once and gets a known address; another
        // server refuses every dial with 691.
        std::ofstream(folder_ / "scenario") << "server 127.0.0.11 connect 100 address 172.16.9.9\n"
                                               "server 127.0.0.12 fail 691 after 100\n";
        runner_ = std::make_unique<test::QorctlRunner>(folder_);
    }
    void TearDown() override {
        // A connect a failed test left behind must not hold the next test's runtime folder.
        runner_->run(with({"disconnect"}));
    }

    // The command with the options every run shares: this test's folders, the back end, the
    // simulated dial-up service.
    Args with(const Args& command) const {
        // The shared options come first and the command's words after them, so a test can still
        // add global options such as --json, --lang or --backend. The back end down case expects a
        // later --backend to override the deployment file's address.
        Args a{"--deployment",  backend_->deployment_file().string(),
               "--config-dir",  (folder_ / "cfg").string(),
               "--system-dir",  (folder_ / "sys").string(),
               "--runtime-dir", (folder_ / "run").string(),
               "--dialup",      "sim",
               "--scenario",    (folder_ / "scenario").string()};
        a.insert(a.end(), command.begin(), command.end());
        return a;
    }
    CtlResult run(const Args& command, const std::string& input = "") {
        return runner_->run(with(command), input);
    }
    // Logs in as demo with the password on standard input, so the login is remembered in this
    // test's cfg folder for the commands that follow.
    void log_in() {
        const auto r = run({"login", "--user", "demo", "--password-stdin"}, "demo123\n");
        ASSERT_EQ(r.status, ctl::kOk) << r.err;
    }
    // Polls the running connect until its status says `state` (the simulated dial connects
    // within a tenth of a second; the limit only bounds a fault).
    CtlResult wait_for_state(const std::string& state) {
        // Bound: 600 polls 50 ms apart give about 30 seconds. The match includes the opening
        // quote, so "state":"disconnected" never satisfies a wait for connected. If the state
        // never comes, the last status result is returned for the caller's assertion to print.
        CtlResult r;
        for (int i = 0; i < 600; ++i) {
            r = run({"status", "--json"});
            if (r.out.find("\"state\":\"" + state + "\"") != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return r;
    }

    static test::BackendProcess* backend_;
    static int count_;
    std::filesystem::path folder_;
    std::unique_ptr<test::QorctlRunner> runner_;
};

test::BackendProcess* QorctlTest::backend_ = nullptr;
int QorctlTest::count_ = 0;

TEST_F(QorctlTest, LoginIsRememberedProtectedAndServesLaterCommands) {
    const auto login = run({"login", "--user", "demo", "--password-stdin"}, "demo123\n");
    ASSERT_EQ(login.status, ctl::kOk) << login.err;
    EXPECT_NE(login.out.find("demo"), std::string::npos) << login.out;

    // No password now: the remembered login.
    const auto areas = run({"areas"});
    // No password is given here, so the command can succeed only through the login remembered by
    // the previous run.
    EXPECT_EQ(areas.status, ctl::kOk) << areas.err;
    // Text output puts one area on each line with a trailing newline, while the JSON form is a
    // single object on one line.
    EXPECT_EQ(areas.out, "中转加速\n电信线路\n网通线路\n海外线路\n");
    const auto json = run({"areas", "--json"});
    EXPECT_EQ(json.out, "{\"areas\":[\"中转加速\",\"电信线路\",\"网通线路\",\"海外线路\"]}\n");

    // The password is kept only in its protected form, in the desktop client's store.
    const std::string store = file_bytes(folder_ / "cfg" / "settings.db") +
                              file_bytes(folder_ / "cfg" / "settings.db-wal");
    // The -wal file is read too, because a fresh SQLite write can stay in the write-ahead log
    // until a checkpoint. The user name must appear in the store and the plain password must not.
    EXPECT_NE(store.find("demo"), std::string::npos);
    EXPECT_EQ(store.find("demo123"), std::string::npos);
}

TEST_F(QorctlTest, LoginTakesThePasswordFromAFileAndPrintsJson) {
    // The file ends in CR LF, and the login only succeeds if both characters are stripped from the
    // password.
    std::ofstream(folder_ / "pw") << "demo123\r\n";
    const auto r =
        run({"--json", "login", "--user", "demo", "--password-file", (folder_ / "pw").string()});
    ASSERT_EQ(r.status, ctl::kOk) << r.err;
    // rfind from position 0 can only match at the start, so this checks that the object opens with
    // the user field followed by the account field.
    EXPECT_EQ(r.out.rfind("{\"user\":\"demo\",\"account\":\"", 0), 0U) << r.out;
    EXPECT_NE(r.out.find("\"client_address\":\"127.0.0.1\""), std::string::npos) << r.out;
}

TEST_F(QorctlTest, FailuresEndWithTheirOwnExitStatusAndTheClientsText) {
    // The password is correct, so this case must end with kBackendDown and not kLoginRefused.
    const std::string down = "127.0.0.1:" + std::to_string(closed_port());
    struct Case {
        const char* what;
        Args args;
        std::string input;
        int status;
        const char* err;  // part of standard error
    };
    // The cases run in order in the same folders and none of them succeeds, so no login is
    // remembered at any point while they run.
    const std::vector<Case> cases = {
        {"wrong password",
         {"--lang", "en", "login", "--user", "demo", "--password-stdin"},
         "nope\n",
         ctl::kLoginRefused,
         "qorctl: "},
        {"no password and none remembered", {"areas"}, "", ctl::kNoLogin, "qorctl login"},
        {"another user without a password",
         {"areas", "--user", "someone"},
         "",
         ctl::kNoLogin,
         "qorctl login"},
        {"back end down",
         {"--backend", down, "login", "--user", "demo", "--password-stdin"},
         "demo123\n",
         ctl::kBackendDown,
         "qorctl: "},
        {"empty standard input",
         {"login", "--user", "demo", "--password-stdin"},
         "",
         ctl::kUsage,
         "no password on standard input"},
        {"password on the command line",
         {"login", "--password", "demo123"},
         "",
         ctl::kUsage,
         "never taken from the command line"},
    };
    // Every failure must print nothing on standard output, put its text on standard error and end
    // with the status listed for it.
    for (const auto& c : cases) {
        const auto r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
    }
    // The refusal is the client's own text, in the language asked for.
    const auto refused =
        run({"--lang", "en", "login", "--user", "demo", "--password-stdin"}, "nope\n");
    EXPECT_NE(refused.err.find("password"), std::string::npos) << refused.err;
    // A refused login leaves nothing remembered.
    EXPECT_EQ(run({"areas"}).status, ctl::kNoLogin);
}

TEST_F(QorctlTest, LinesOfAnAreaAsTextAndJsonWithSearch) {
    log_in();
    // Without --area the first area is used. Each line prints name, delay, online rate and L2TP
    // support, separated by tabs, and the delay reads NA because nothing has been pinged.
    const auto first = run({"lines"});
    EXPECT_EQ(first.status, ctl::kOk) << first.err;
    EXPECT_EQ(
        first.out,
        "上海中转1号\tNA\t35%\t支持\n广州中转2号\tNA\t62%\t不支持\n北京中转3号\tNA\t18%\t支持\n");

    // The search keeps only the lines of 電信线路 that match 江苏, and counting newlines proves that
    // exactly one line is printed.
    const auto found = run({"lines", "--area", "电信线路", "--search", "江苏"});
    EXPECT_EQ(found.status, ctl::kOk) << found.err;
    EXPECT_EQ(found.out.substr(0, found.out.find('\t')), "江苏电信");
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 1) << found.out;

    // Under --lang en the area is given by its English name, and in JSON the support column
    // becomes yes or a dash. The later areas run reads 12 bytes, which in UTF-8 are the four
    // three-byte characters of 中转加速.
    const auto json = run({"--json", "--lang", "en", "lines", "--area", "Relay acceleration"});
    EXPECT_EQ(json.status, ctl::kOk) << json.err;
    EXPECT_EQ(json.out,
              "{\"area\":\"Relay acceleration\",\"lines\":["
              "{\"name\":\"Shanghai relay 1\",\"delay\":\"NA\",\"online_rate\":\"35%\","
              "\"l2tp\":\"yes\"},"
              "{\"name\":\"Guangzhou relay 2\",\"delay\":\"NA\",\"online_rate\":\"62%\","
              "\"l2tp\":\"-\"},"
              "{\"name\":\"Beijing relay 3\",\"delay\":\"NA\",\"online_rate\":\"18%\","
              "\"l2tp\":\"yes\"}]}\n");
    // The language of one run is not remembered.
    EXPECT_EQ(run({"areas"}).out.substr(0, 12), "中转加速");

    // An area name that matches nothing ends with kUnknownLine, and the name is repeated on
    // standard error.
    const auto unknown = run({"lines", "--area", "nowhere"});
    EXPECT_EQ(unknown.status, ctl::kUnknownLine);
    EXPECT_NE(unknown.err.find("nowhere"), std::string::npos);
}

TEST_F(QorctlTest, PingMeasuresEveryLineOfTheArea) {
    log_in();
    const auto r = run({"--json", "ping", "--area", "电信线路"});
    // kNotAvailable means qorctl could not send ICMP echo as this user, which depends on the
    // host's ping_group_range, so the test is skipped and not failed.
    if (r.status == ctl::kNotAvailable) {
        GTEST_SKIP() << "no ICMP echo for this user (ping_group_range): " << r.err;
    }
    ASSERT_EQ(r.status, ctl::kOk) << r.err;
    // Three loopback lines, each with a measured delay in place of "NA".
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '{'), 4) << r.out;
    EXPECT_EQ(r.out.find("\"delay\":\"NA\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"delay\":\"0\""), std::string::npos) << r.out;
}

TEST_F(QorctlTest, ConnectThenStatusThenDisconnect) {
    log_in();
    // A host where L2TP can be switched on (the machine-wide key the connect checks).
    linux_impl::SqliteStore((folder_ / "cfg" / "settings.db").string(),
                            (folder_ / "sys" / "machine.db").string())
        .create_key(RootKey::LocalMachine, kRasManParametersKey);
    // start runs connect in the background and returns at once. The connect keeps running until
    // the disconnect below, and wait_for_state polls it through separate status runs.
    auto connect = runner_->start(with({"connect", "--area", "中转加速", "--line", "上海中转1号",
                                        "--protocol", "l2tp", "--encryption", "optional"}));
    const auto up = wait_for_state("connected");
    ASSERT_NE(up.out.find("\"state\":\"connected\""), std::string::npos) << up.out << up.err;
    EXPECT_EQ(up.status, ctl::kOk);
    // rx_bytes and online_seconds change over time, so only their presence is checked.
    for (const char* field :
         {"\"area\":\"中转加速\"", "\"line\":\"上海中转1号\"", "\"protocol\":\"l2tp\"",
          "\"server\":\"127.0.0.11\"", "\"client_address\":\"172.16.9.9\"",
          "\"rx_bytes\":", "\"online_seconds\":"}) {
        EXPECT_NE(up.out.find(field), std::string::npos) << field << " in " << up.out;
    }
    const auto text = run({"status"});
    EXPECT_EQ(text.status, ctl::kOk);
    EXPECT_NE(text.out.find("state: connected\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("client_address: 172.16.9.9\n"), std::string::npos) << text.out;

    // One connection at a time.
    const auto second = run({"connect", "--line", "上海中转1号"});
    EXPECT_EQ(second.status, ctl::kAlreadyConnected) << second.err;

    const auto down = run({"disconnect"});
    EXPECT_EQ(down.status, ctl::kOk) << down.err;
    EXPECT_EQ(down.out, "disconnected\n");
    // finish waits for the background connect to exit and collects its output. The output must
    // hold the connected line and end with the 13 bytes of disconnected plus its newline.
    const auto ended = test::QorctlRunner::finish(connect);
    EXPECT_EQ(ended.status, ctl::kOk) << ended.err;
    EXPECT_NE(ended.out.find("connected client_address=172.16.9.9 line=上海中转1号"),
              std::string::npos)
        << ended.out;
    EXPECT_EQ(ended.out.substr(ended.out.size() - 13), "disconnected\n");

    const auto after = run({"status"});
    EXPECT_EQ(after.status, ctl::kNotConnected);
    EXPECT_EQ(after.out, "state: disconnected\n");
    EXPECT_EQ(run({"disconnect"}).status, ctl::kNotConnected);
    // The socket file that the connect kept in the run folder must be gone once the connect has
    // ended.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "run" / "qorctl.sock"));
}

TEST_F(QorctlTest, SigtermHangsUpAndJsonFollowsTheConnection) {
    log_in();
    // With --json before connect, the running connect prints one JSON event per line in place of
    // text.
    auto connect = runner_->start(with({"--json", "connect", "--line", "上海中转1号"}));
    ASSERT_NE(wait_for_state("connected").out.find("connected"), std::string::npos);
    ::kill(connect.pid, SIGTERM);
    // After SIGTERM the connect still hangs up, writes the disconnected event and ends with kOk.
    const auto ended = test::QorctlRunner::finish(connect);
    EXPECT_EQ(ended.status, ctl::kOk) << ended.err;
    EXPECT_NE(ended.out.find("{\"event\":\"connected\",\"client_address\":\"172.16.9.9\""),
              std::string::npos)
        << ended.out;
    EXPECT_NE(ended.out.find("{\"event\":\"disconnected\"}\n"), std::string::npos) << ended.out;
    EXPECT_EQ(run({"status"}).status, ctl::kNotConnected);
}

TEST_F(QorctlTest, ConnectFailures) {
    log_in();
    const auto unknown = run({"connect", "--line", "no-such-line"});
    EXPECT_EQ(unknown.status, ctl::kUnknownLine);
    EXPECT_NE(unknown.err.find("no-such-line"), std::string::npos);

    // The server refuses the credentials: the client's 691 text, and nothing stays up.
    const auto refused = run({"--lang", "en", "connect", "--line", "Guangzhou relay 2"});
    EXPECT_EQ(refused.status, ctl::kConnectFailed) << refused.err;
    EXPECT_NE(refused.err.find("691"), std::string::npos) << refused.err;
    EXPECT_EQ(run({"status"}).status, ctl::kNotConnected);
}

TEST_F(QorctlTest, AutostartEntryIsWrittenAndRemovedNeverThroughALink) {
    const auto xdg = folder_ / "xdg";
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    // No check before the restore at the end stops the test, so a failing check still reaches the
    // restore.
    const std::string saved = before != nullptr ? before : "";
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    const auto entry = xdg / "autostart" / "example.qorvpn.qorclient.desktop";
    // A link planted where the entry goes: writing the entry replaces the link, and the file it
    // pointed at keeps its content.
    std::filesystem::create_directories(entry.parent_path());
    std::ofstream(folder_ / "victim") << "keep";
    std::filesystem::create_symlink(folder_ / "victim", entry);

    // These runs skip with(), so the entry's place comes only from the XDG_CONFIG_HOME set above.
    // The planted link alone must not count as an entry, so the state reads off.
    EXPECT_EQ(runner_->run({"autostart"}).out, "off\n");
    const auto on = runner_->run({"autostart", "on"});
    EXPECT_EQ(on.status, ctl::kOk) << on.err;
    EXPECT_EQ(on.out, "on\n");
    // Turning autostart on must replace the link with a regular file and not write through it, so
    // the victim keeps its four bytes.
    EXPECT_FALSE(std::filesystem::is_symlink(entry));
    EXPECT_EQ(file_bytes(folder_ / "victim"), "keep");
    const std::string text = file_bytes(entry);
    EXPECT_NE(text.find("\nExec=qorclient\n"), std::string::npos) << text;
    EXPECT_EQ(runner_->run({"--json", "autostart"}).out,
              "{\"autostart\":true,\"entry\":\"" + entry.string() + "\"}\n");
    // The validator runs only where command -v finds it, so hosts without it still pass.
    if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
        EXPECT_EQ(std::system(("desktop-file-validate '" + entry.string() + "'").c_str()), 0);
    }

    EXPECT_EQ(runner_->run({"autostart", "off"}).out, "off\n");
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Turning off an entry that is already gone still ends with kOk.
    EXPECT_EQ(runner_->run({"autostart", "off"}).status, ctl::kOk);

    if (before != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// Calls the option parser directly, with no program name in front. Every case must be refused with
// an error that contains the case's text.
TEST(QorctlOptions, RefusesWhatItCannotUse) {
    struct Case {
        Args args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown argument"},
        {{"connect"}, "needs --line"},
        {{"connect", "--line", "L", "--protocol", "ipsec"}, "pptp or l2tp"},
        {{"connect", "--line", "L", "--encryption", "weak"}, "strong or optional"},
        {{"areas", "--area", "A"}, "--area belongs"},
        {{"lines", "--line", "L"}, "--line belongs"},
        {{"status", "--protocol", "pptp"}, "belong to connect"},
        {{"areas", "--lang", "fr"}, "zh, en or tw"},
        {{"login", "--password", "x"}, "never taken"},
        {{"login", "--password-stdin", "--password-file", "f"}, "exclude"},
        {{"login", "--user"}, "needs a value"},
        {{"areas", "--dialup", "modem"}, "pppd, helper or sim"},
        {{"autostart", "maybe"}, "unknown argument"},
        {{"autostart", "on", "off"}, "unknown argument"},
        {{"--json", "test", "dial"}, "test mode takes no global options"},
    };
    for (const auto& c : cases) {
        // The vector has no trailing null. The parser gets the count next to it, and for the empty
        // case argc is zero.
        std::vector<const char*> argv;
        for (const auto& a : c.args) {
            argv.push_back(a.c_str());
        }
        std::string error;
        EXPECT_FALSE(
            ctl::parse_ctl_options(static_cast<int>(argv.size()), argv.data(), error).has_value())
            << ::testing::PrintToString(c.args);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    const char* ok[] = {"--json",     "connect", "--area",       "A",       "--line", "L",
                        "--protocol", "l2tp",    "--encryption", "optional"};
    std::string error;
    // 10 is the number of words in ok.
    const auto o = ctl::parse_ctl_options(10, ok, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->command, ctl::Command::Connect);
    EXPECT_TRUE(o->json && o->l2tp);
    // --encryption optional must leave the optional holding false, not empty.
    EXPECT_EQ(o->strong_encryption, std::optional<bool>(false));
}

}  // namespace
}  // namespace qor
