/*
 * Drives DialSession on the virtual clock through each ending a dial can have, checking the lines
 * it writes and its exit status, then checks parse_dial_options against bad and good command
 * lines. SessionRun builds the event loop, the simulated service fed a parsed scenario, and the
 * session, in that order. Each session test calls start(), moves the clock with advance() and
 * looks for output lines with has(). The parse helper turns a list of strings into the argc/argv
 * pair the option parser takes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dial_options.h"
#include "dial_session.h"
#include "sim/sim_dial_scenario.h"
#include "sim/sim_dialup.h"
#include "sim/virtual_event_loop.h"

// The test mode's dial session on the virtual clock against the simulated service: what it
// prints and how it ends for each way a dial can go. Real dials run in the QEMU end-to-end test.
namespace qor::test_mode {
namespace {

// Members are built in declaration order, so the loop exists before the simulated service is
// handed it, and the session is made last, once options are filled in.
struct SessionRun {
    explicit SessionRun(const std::string& scenario, int redials = 0)
        : dialup(loop, sim::parse_dial_scenario(scenario)) {
        options.server = "10.0.0.1";
        options.user = "bob";
        options.password = "s3cret";
        options.entry_name = "e2e";
        // The connect test advances exactly this long after connecting to reach the end of the
        // hold.
        options.hold_ms = 60000;
        // Only the drop test passes a nonzero count.
        options.redials = redials;
        session = std::make_unique<DialSession>(loop, dialup, options, out);
    }
    // Returns true when any output line begins with line_start. rfind at position 0 only matches
    // at the start, so "ERROR 691 " matches whatever text follows the code.
    bool has(const std::string& line_start) const {
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(line_start, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    sim::VirtualEventLoop loop;
    sim::SimDialup dialup;
    DialOptions options;
    std::ostringstream out;
    // Held by pointer so it can be made in the constructor body, after every member it is given
    // already exists.
    std::unique_ptr<DialSession> session;
};

TEST(TestModeDialSession, ConnectsHoldsAndHangsUpLeavingNoEntry) {
    SessionRun run("default connect 1500\n");
    ASSERT_TRUE(run.session->start());
    // The connect is scripted for 1500 ms, so this advance lands exactly on it.
    run.loop.advance(1500);
    EXPECT_TRUE(run.has("CONNECTED client=172.16.0.2 server=10.0.0.1 dial=1500ms"))
        << run.out.str();
    EXPECT_FALSE(run.session->done());
    // Equals hold_ms, so the hold runs out here and the session is done.
    run.loop.advance(60000);
    ASSERT_TRUE(run.session->done());
    // finish() runs before HUNGUP is looked for and before the exit status is read.
    run.session->finish();
    EXPECT_TRUE(run.has("HUNGUP 0"));
    EXPECT_EQ(run.session->exit_status(), kConnected);
    // A zero from ValidateName means the name is free, so the phonebook entry was removed.
    EXPECT_EQ(run.dialup.ValidateName(u"e2e"), 0) << "the entry outlived the session";
}

TEST(TestModeDialSession, UndecidedDialEndsAtTheWatchdogAndNotBefore) {
    SessionRun run("default never\n");
    ASSERT_TRUE(run.session->start());
    // SessionRun sets no watchdog, so the 14000 ms is the default. One millisecond short must
    // leave the session running, and the next millisecond must end it.
    run.loop.advance(13999);
    EXPECT_FALSE(run.session->done());
    run.loop.advance(1);
    ASSERT_TRUE(run.session->done());
    EXPECT_TRUE(run.has("WATCHDOG 14000ms"));
    EXPECT_EQ(run.session->exit_status(), kWatchdog);
    // An empty connection list shows the watchdog also hung up the dial that never decided.
    EXPECT_TRUE(run.dialup.GetConnection().empty()) << "the watchdog left the dial running";
}

TEST(TestModeDialSession, RefusedCredentialsEndWithTheErrorCodeAndItsText) {
    // The scripted password "other" differs from the session's "s3cret", so the service refuses
    // with 691. The 2000 ms advance is past the 1000 ms decision.
    SessionRun run("default connect 1000 user bob password other\n");
    ASSERT_TRUE(run.session->start());
    run.loop.advance(2000);
    ASSERT_TRUE(run.session->done());
    EXPECT_TRUE(run.has("ERROR 691 ")) << run.out.str();
    EXPECT_EQ(run.session->exit_status(), kDialError);
}

TEST(TestModeDialSession, DropIsRedialledOnceThenEndsTheSession) {
    // The first 6000 ms cover the 1000 ms connect and the 5000 ms drop. The one allowed redial
    // then gets another 6000 ms for the same course, after which no redial is left and the session
    // ends with kDropped.
    SessionRun run("default connect 1000 drop 5000\n", /*redials=*/1);
    ASSERT_TRUE(run.session->start());
    run.loop.advance(6000);
    EXPECT_TRUE(run.has("DROPPED"));
    EXPECT_TRUE(run.has("REDIAL 1"));
    EXPECT_FALSE(run.session->done());
    run.loop.advance(6000);
    ASSERT_TRUE(run.session->done()) << run.out.str();
    EXPECT_EQ(run.session->exit_status(), kDropped);
}

// args is taken by value and argv points into its strings, so the pointers stay valid for the
// whole parse call.
std::optional<DialOptions> parse(std::vector<std::string> args, std::string& error) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    return parse_dial_options(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(TestModeDialOptions, RefusesIncompleteOrMalformedCommandLines) {
    // Each line lacks a required value or carries a malformed one, and each must both fail and
    // leave an error message.
    const std::vector<std::vector<std::string>> bad = {
        {"--protocol", "pptp", "--server", "10.0.0.1", "--user", "bob"},  // no password
        {"--protocol", "gre", "--server", "10.0.0.1"},
        {"--protocol", "pptp", "--watchdog-ms", "14s"},
        {"--protocol", "pptp", "--watchdog-ms", "-1"},
        {"--password", "s3cret"},  // a password on the command line is not an option
        {"--server"},
    };
    for (const auto& args : bad) {
        std::string error;
        // Prints the first two arguments so a failure shows which case broke.
        EXPECT_FALSE(parse(args, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(error.empty());
    }
}

TEST(TestModeDialOptions, EveryTextOptionReachesItsField) {
    std::string error;
    // /dev/null is given as the password file, so this parse must fail.
    const auto o = parse({"--protocol", "pptp", "--server", "s", "--user", "u", "--password-file",
                          "/dev/null", "--entry", "e", "--service", "sim", "--sim-scenario", "f",
                          "--phonebook", "/p", "--pppd", "/x/pppd"},
                         error);
    // /dev/null holds no line: a password is required.
    EXPECT_FALSE(o);
    // A real one-line password file makes the same command line pass, so every other field can be
    // checked.
    const std::string path = testing::TempDir() + "/qorctl-test-pw";
    std::ofstream(path) << "pw\n";
    const auto p = parse(
        {"--protocol", "pptp", "--server", "s", "--user", "u", "--password-file", path, "--entry",
         "e", "--service", "sim", "--sim-scenario", "f", "--phonebook", "/p", "--pppd", "/x/pppd"},
        error);
    // Removed before the assertions, so a failed ASSERT does not leave the file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->entry_name, "e");
    EXPECT_EQ(p->service, "sim");
    EXPECT_EQ(p->sim_scenario, "f");
    EXPECT_EQ(p->phonebook_dir, "/p");
    EXPECT_EQ(p->pppd_program, "/x/pppd");
}

TEST(TestModeDialOptions, PasswordFileGivesItsFirstLineWithoutTheLineBreak) {
    const std::string path = testing::TempDir() + "/qorctl-test-password";
    // The first line holds a space, a double quote and a CRLF ending. The password must keep the
    // space and the quote, drop the \r\n, and ignore the second line.
    std::ofstream(path) << "pa ss\"word\r\nsecond line\n";
    std::string error;
    const auto o = parse(
        {"--protocol", "l2tp", "--server", "10.0.0.1", "--user", "bob", "--password-file", path},
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->password, "pa ss\"word");
    // "--protocol l2tp" shows up as the l2tp flag.
    EXPECT_TRUE(o->l2tp);
    EXPECT_EQ(o->server, "10.0.0.1");
    EXPECT_EQ(o->user, "bob");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace qor::test_mode
