/*
 * Tests SimDialup, a scripted dial-up service on a VirtualEventLoop, through the RasEntryEditor,
 * RasDialer and RasStats wrappers, and also the scenario text parser. A script chosen by server
 * address decides after how many virtual milliseconds a dial connects, fails with an error code or
 * never decides. It can also drop the line later, require a user and password, count traffic at
 * fixed rates and assign a client address. Dialing writes an entry's properties, stores its
 * credentials separately, reads them back into the dialer and then calls ConnectEx. State changes
 * arrive only as the loop advances.
 */
#include "sim/sim_dialup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "connection/ras_components.h"
#include "sim/sim_dial_scenario.h"
#include "sim/virtual_event_loop.h"

namespace qor::sim {
namespace {

// Written as the entry's LocalPhoneNumber; SimDialup looks up the script by this address.
const text kServer = u"10.0.0.1";

struct SimDialupTest : ::testing::Test {
    VirtualEventLoop loop;
    SimDialup dialup{loop};
    RasEntryEditor ras_entry{dialup};
    RasDialer ras_dialer{dialup};
    RasStats ras_stats{dialup};
    // Filled by ConnectEx and then used for status, statistics and hang-up calls.
    RasHandle handle = 0;

    // Writes an entry for `server`, stores bob's credentials and starts the dial.
    int dial(const text& server = kServer, const text& user = u"bob",
             const text& password = u"pw") {
        // Properties and credentials are stored by separate calls, and GetDialParams must load the
        // credentials into the dialer before ConnectEx can use them.
        ras_entry.PPPDefault();
        ras_entry.LocalPhoneNumber = server;
        ras_entry.UserName = user;
        ras_entry.Password = password;
        EXPECT_EQ(0, ras_entry.PutAllEntryProps(u"0305973045"));
        EXPECT_EQ(0, ras_entry.PutDialProps(u"0305973045"));
        ras_dialer.EntryName = u"0305973045";
        EXPECT_EQ(0, ras_dialer.GetDialParams());
        return ras_dialer.ConnectEx(handle);
    }
};

TEST_F(SimDialupTest, ScriptsDecideTheDialOnTheVirtualClock) {
    struct Case {
        const char* name;
        const char* scenario;
        const char* password;
        int at_1999_ms;
        int at_2000_ms;
    };
    // Every script decides at 2000 ms, so 1999 ms still reads RASCS_ConnectDevice. A failure
    // leaves its error code as the state, and a password mismatch yields 691.
    const Case cases[] = {
        {"connects", "server 10.0.0.1 connect 2000", "pw", RASCS_ConnectDevice, RASCS_Connected},
        {"fails", "server 10.0.0.1 fail 678 after 2000", "pw", RASCS_ConnectDevice, 678},
        {"never decides", "server 10.0.0.1 never", "pw", RASCS_ConnectDevice, RASCS_ConnectDevice},
        {"wrong password", "server 10.0.0.1 connect 2000 user bob password pw", "nope",
         RASCS_ConnectDevice, 691},
        {"right password", "server 10.0.0.1 connect 2000 user bob password pw", "pw",
         RASCS_ConnectDevice, RASCS_Connected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh loop and service for each case keep the cases from sharing a clock, scripts or
        // entries.
        VirtualEventLoop loop;
        SimDialup dialup{loop, parse_dial_scenario(c.scenario)};
        RasEntry entry;
        entry.LocalPhoneNumber = kServer;
        ASSERT_EQ(0, dialup.PutAllEntryProps(u"e", entry));
        ASSERT_EQ(0, dialup.PutDialProps(u"e", u"bob", from_utf8(c.password)));
        RasDialer dialer{dialup};
        dialer.EntryName = u"e";
        ASSERT_EQ(0, dialer.GetDialParams());
        RasHandle h = 0;
        ASSERT_EQ(0, dialer.ConnectEx(h));
        // ConnectEx succeeds at once and hands out a nonzero handle.
        EXPECT_NE(0u, h);
        // Nothing is delivered inside ConnectEx itself.
        EXPECT_EQ(RASCS_OpenPort, dialer.ConnectState());
        loop.advance(1999);
        EXPECT_EQ(c.at_1999_ms, dialer.ConnectState());
        loop.advance(1);
        EXPECT_EQ(c.at_2000_ms, dialer.ConnectState());
        EXPECT_FALSE(dialer.StatusStr().empty());
    }
}

TEST_F(SimDialupTest, EntryHoldsPropertiesAndCredentialsApart) {
    ras_entry.PPPDefault();
    ras_entry.DeviceName = u"WAN Miniport (PPTP)";
    ras_entry.VpnStrategy = VpnStrategy::vpnPptpOnly;
    ras_entry.EncryptionType = EncryptionType::encrypt128bit;
    ras_entry.bRequireMsCHAP2 = true;
    ras_entry.LocalPhoneNumber = kServer;
    ras_entry.UserName = u"bob";
    ras_entry.Password = u"pw";
    ASSERT_EQ(0, ras_entry.PutAllEntryProps(u"e1"));
    ASSERT_EQ(0, ras_entry.PutDialProps(u"e1"));
    // The stored entry keeps the header compression and remote default gateway flags from
    // PPPDefault, while the password goes only into the separately stored credentials.
    const RasEntry* stored = dialup.entry(u"e1");
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(u"WAN Miniport (PPTP)", stored->DeviceName);
    EXPECT_EQ(EncryptionType::encrypt128bit, stored->EncryptionType);
    EXPECT_TRUE(stored->bHeaderCompression);
    EXPECT_TRUE(stored->bRemoteDefaultGateway);
    EXPECT_TRUE(stored->Password.empty());

    // An empty password leaves the stored one.
    ASSERT_EQ(0, dialup.PutDialProps(u"e1", u"alice", u""));
    DialParams params;
    ASSERT_EQ(0, dialup.GetDialParams(u"e1", params));
    EXPECT_EQ(u"alice", params.UserName);
    EXPECT_EQ(u"pw", params.Password);

    // Unknown entry names give CannotFindPhonebookEntry; PutAllEntryProps rejects a name with a
    // backslash or an empty name as InvalidName.
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, dialup.PutDialProps(u"missing", u"u", u"p"));
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, dialup.GetDialParams(u"missing", params));
    EXPECT_EQ(ras_error::InvalidName, ras_entry.PutAllEntryProps(u"a\\b"));
    EXPECT_EQ(ras_error::InvalidName, ras_entry.PutAllEntryProps(u""));
}

TEST_F(SimDialupTest, ValidateNameAndDeletePhonebook) {
    // A free name validates as 0, the same name gives AlreadyExists once dial() has created it,
    // and a newline makes it InvalidName.
    EXPECT_EQ(0, ras_dialer.ValidateName(u"0305973045"));
    ASSERT_EQ(0, dial());
    EXPECT_EQ(ras_error::AlreadyExists, ras_dialer.ValidateName(u"0305973045"));
    EXPECT_EQ(ras_error::InvalidName, ras_dialer.ValidateName(u"bad\nname"));
    // A successful delete clears EntryName; a failed delete of a missing entry leaves it in place.
    EXPECT_EQ(0, ras_dialer.DeletePhonebook());
    EXPECT_TRUE(ras_dialer.EntryName.empty());
    EXPECT_EQ(0, ras_dialer.ValidateName(u"0305973045"));
    ras_dialer.EntryName = u"0305973045";
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, ras_dialer.DeletePhonebook());
    EXPECT_EQ(u"0305973045", ras_dialer.EntryName);
}

TEST_F(SimDialupTest, ConnectedDialSurvivesEntryDeletionAndCountsTraffic) {
    // "rate 1000/2000" is sent/received bytes per second. Connected at 1000 ms, four more seconds
    // give 4000 sent, 8000 received and a duration of 4000 ms.
    dialup.set_script(kServer, parse_dial_scenario("server x connect 1000 rate 1000/2000 address "
                                                   "172.16.9.9")
                                   .servers.at(u"x"));
    ASSERT_EQ(0, dial());
    loop.advance(1000);
    ASSERT_EQ(RASCS_Connected, ras_dialer.ConnectState());
    // Deleting the entry after it connects keeps the connection and its assigned address.
    EXPECT_EQ(0, ras_dialer.DeletePhonebook());
    EXPECT_EQ(u"172.16.9.9", ras_dialer.ClientAddress(handle));

    loop.advance(4000);
    ras_dialer.CurrentStatusEx(handle, 0);
    EXPECT_EQ(RASCS_Connected, ras_dialer.ConnectState());
    // The statistics object must be bound to the connection's handle before it reads counters.
    ras_stats.bind_slot(handle);
    ras_stats.GetPerfStats();
    EXPECT_EQ(4000u, ras_stats.BytesXmited());
    EXPECT_EQ(8000u, ras_stats.BytesRcved());
    EXPECT_EQ(4000u, ras_stats.ConnectDurationMs());

    // After a reset, one more second gives 1000 sent and 2000 received.
    ras_stats.ResetPerfStats();
    loop.advance(1000);
    ras_stats.GetPerfStats();
    EXPECT_EQ(1000u, ras_stats.BytesXmited());
    EXPECT_EQ(2000u, ras_stats.BytesRcved());

    ASSERT_EQ(1u, dialup.GetConnection().size());
    // The dialer fills CurConnName and CurRasConn from the single listed connection.
    ras_dialer.GetConnection();
    EXPECT_EQ(u"0305973045", ras_dialer.CurConnName);
    EXPECT_EQ(handle, ras_dialer.CurRasConn);
}

TEST_F(SimDialupTest, DropLeavesStatusUnknownAndConnectionUnlisted) {
    // The drop time counts from the connection: connected at 500 ms, dropped at 500 + 3000 = 3500
    // ms, so 3499 ms still reads connected.
    dialup.set_script(kServer, parse_dial_scenario("default connect 500 drop 3000").default_script);
    ASSERT_EQ(0, dial());
    loop.advance(3499);
    ras_dialer.CurrentStatusEx(handle, 0);
    EXPECT_EQ(RASCS_Connected, ras_dialer.ConnectState());
    loop.advance(1);
    ras_dialer.CurrentStatusEx(handle, 0);
    EXPECT_EQ(RAS_UnknownState, ras_dialer.ConnectState());
    EXPECT_TRUE(dialup.GetConnection().empty());
    ras_stats.bind_slot(handle);
    ras_stats.GetPerfStats();
    // Once the line is dropped the received counter reads 0.
    EXPECT_EQ(0u, ras_stats.BytesRcved());
}

TEST_F(SimDialupTest, HangUpEndsTheDialWithoutAnError) {
    // The hang-up at 1000 ms comes before the scripted failure at 2000 ms, so the state ends as
    // RASCS_Disconnected rather than 691.
    dialup.set_script(kServer, parse_dial_scenario("default fail 691 after 2000").default_script);
    ASSERT_EQ(0, dial());
    loop.advance(1000);
    EXPECT_EQ(0, ras_dialer.DisconnectEx(handle, 0, 3000, true));
    loop.advance(5000);
    // The scripted failure never arrives for a dial that was hung up.
    EXPECT_EQ(RASCS_Disconnected, ras_dialer.ConnectState());
    ras_dialer.CurrentStatusEx(handle, 0);
    EXPECT_EQ(RAS_UnknownState, ras_dialer.ConnectState());
    // The hung-up handle is gone: status polling gives RAS_UnknownState and a second hang-up gives
    // InvalidHandle; handle 0 also reads unknown.
    EXPECT_EQ(ras_error::InvalidHandle, ras_dialer.DisconnectEx(handle, 0, 3000, false));
    ras_dialer.CurrentStatusEx(0, 0);
    EXPECT_EQ(RAS_UnknownState, ras_dialer.ConnectState());
}

TEST_F(SimDialupTest, DialErrorsBeforeStart) {
    ras_dialer.EntryName = u"nothing";
    // A dial for a missing entry fails before starting, and ConnectState reports the same error
    // code.
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, ras_dialer.ConnectEx(handle));
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, ras_dialer.ConnectState());
    EXPECT_FALSE(ras_dialer.StatusStr().empty());

    dialup.set_script(kServer, parse_dial_scenario("default never").default_script);
    ASSERT_EQ(0, dial());
    RasHandle second = 0;
    // While a dial that never decides is pending, a second ConnectEx is refused.
    EXPECT_EQ(ras_error::DialAlreadyInProgress, ras_dialer.ConnectEx(second));
}

TEST_F(SimDialupTest, NotificationAfterDiallerIsGoneIsHarmless) {
    // The dialer is destroyed while its dial is pending. Advancing the loop lets any queued
    // notification fire, and the test passes as long as that does not crash.
    auto dialer = std::make_unique<RasDialer>(dialup);
    RasEntry entry;
    entry.LocalPhoneNumber = kServer;
    ASSERT_EQ(0, dialup.PutAllEntryProps(u"e", entry));
    dialer->EntryName = u"e";
    ASSERT_EQ(0, dialer->ConnectEx(handle));
    dialer.reset();
    loop.advance(5000);
    SUCCEED();
}

TEST(DialScenarioTest, ParsesEveryDirectiveAndNamesBadLines) {
    const DialScenario s = parse_dial_scenario(
        "# demo\n"
        "default connect 800\n"
        "server 10.0.0.1 connect 2000 drop 60000 user bob password s3 rate 10/20 address 1.2.3.4\n"
        "server 10.0.0.2 fail 691 after 1500   # bad account\n"
        "\n"
        "server 10.0.0.3 never\n");
    EXPECT_EQ(800u, s.default_script.after_ms);
    const ServerScript& a = s.script_for(u"10.0.0.1");
    EXPECT_EQ(2000u, a.after_ms);
    EXPECT_EQ(60000u, a.drop_after_ms.value_or(0));
    EXPECT_EQ(u"bob", a.expected_user.value_or(u""));
    EXPECT_EQ(u"s3", a.expected_password.value_or(u""));
    EXPECT_EQ(10u, a.sent_per_second);
    EXPECT_EQ(20u, a.received_per_second);
    EXPECT_EQ(u"1.2.3.4", a.client_address);
    EXPECT_EQ(691, s.script_for(u"10.0.0.2").error_code);
    EXPECT_EQ(1500u, s.script_for(u"10.0.0.2").after_ms);
    EXPECT_EQ(ServerScript::Outcome::Never, s.script_for(u"10.0.0.3").outcome);
    EXPECT_EQ(ServerScript::Outcome::Connect, s.script_for(u"10.9.9.9").outcome);

    for (const char* bad :
         {"server 1.1.1.1 connect", "server 1.1.1.1 explode", "serve 1.1.1.1 never",
          "default connect 5 rate 1-2", "default fail x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse_dial_scenario(std::string("\n") + bad), ScenarioError);
    }
    try {
        parse_dial_scenario("\n\nserver 1.1.1.1 bogus");
    } catch (const ScenarioError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("line 3"));
    }
    EXPECT_THROW(load_dial_scenario("/nonexistent/scenario.txt"), ScenarioError);
}

}  // namespace
}  // namespace qor::sim

namespace qor::sim {
namespace {

// The demo's scenario files load, and the failures scenario scripts the failures it promises.
TEST(DemoScenarioFiles, LoadAndScriptTheirLines) {
    // Files are read from QOR_SOURCE_DIR/scripts; a missing file fails the expectation and yields
    // empty text.
    const auto read = [](const char* name) {
        std::ifstream in(std::string(QOR_SOURCE_DIR) + "/scripts/" + name);
        EXPECT_TRUE(in.good()) << name;
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(parse_dial_scenario(read("demo-dial-scenario.txt")).default_script.outcome,
              ServerScript::Outcome::Connect);
    const DialScenario failures = parse_dial_scenario(read("demo-failures-scenario.txt"));
    EXPECT_EQ(failures.script_for(u"127.0.0.21").error_code, 691);
    EXPECT_EQ(failures.script_for(u"127.0.0.22").outcome, ServerScript::Outcome::Never);
    EXPECT_TRUE(failures.script_for(u"127.0.0.23").drop_after_ms.has_value());
    EXPECT_EQ(failures.script_for(u"127.0.0.31").error_code, 678);
    EXPECT_EQ(failures.script_for(u"127.0.0.11").outcome, ServerScript::Outcome::Connect);
}

}  // namespace
}  // namespace qor::sim
