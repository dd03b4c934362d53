/*
 * Drives PppdDialup through RasDialer against the program named by QOR_FAKE_PPPD. The tests steer
 * that program with environment variables: the scenario it acts out, the log it writes, and the
 * folders for its records and interface statistics. Each fixture gets a fresh temporary root that
 * holds the phonebook, a statistics tree and a record folder. It also gets a virtual event loop,
 * which wait_until turns while real child processes run. The tests cover the error code for each
 * exit status and log, traffic counters, hang-up of whole process groups, phonebook file modes and
 * contents, the host route to the server, the journal of host changes and its replay after a
 * killed client, and dials through xl2tpd.
 */
#include "platform/linux/pppd/pppd_dialup.h"

#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "connection/ras_components.h"
#include "hostnet/host_journal_replay.h"
#include "platform/linux/file_host_journal.h"
#include "platform/linux/pppd/l2tp_transport.h"
#include "platform/linux/proc_host_leftovers.h"
#include "platform/linux/process_group.h"
#include "programs/common/make_dialup.h"
#include "sim/memory_routing_table.h"
#include "sim/sim_dialup.h"
#include "sim/sim_ipv6_guard.h"
#include "sim/sim_tunnel_dns.h"
#include "sim/virtual_event_loop.h"

namespace qor::linux_impl {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A missing or unreadable file gives an empty string, because the
// unopened buffer inserts nothing.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// kill with signal 0 only tests whether the process can be signalled, so any failure, whether no
// such process or no permission, counts as gone.
bool process_gone(pid_t pid) {
    if (::kill(pid, 0) != 0) {
        return true;
    }
    // A zombie waiting for a parent that does not reap counts as gone.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the last ')' and one space, because the command name in parentheses
    // may itself hold ')' or spaces. For "12 (a) b) Z 1", rfind lands on the second ')' and
    // substr(close + 2, 1) is "Z". An unreadable stat file means the process vanished, which also
    // counts as gone.
    const auto close = stat.rfind(')');
    return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

// Declared here so that tests defined above it can seed the routing table.
void desktop_routes(sim::MemoryRoutingTable& routes);

// A phonebook folder, a fake statistics folder and a record folder for the stand-in pppd,
// with the dial-up layer and the dialler component the connection code uses.
struct PppdDialupTest : ::testing::Test {
    // A fresh mkdtemp folder for each test, removed in TearDown, that holds the phonebook,
    // statistics and record folders.
    std::string root;
    sim::VirtualEventLoop loop;
    PppdSettings settings;
    sim::MemoryRoutingTable routes;
    std::unique_ptr<PppdDialup> dialup;
    std::unique_ptr<RasDialer> dialer;
    // ConnectEx(handle) sets it, and every later call about that dial names the dial by it.
    RasHandle handle = 0;

    void SetUp() override {
        // mkdtemp replaces the six X's in the array itself and creates the folder. A null return
        // stops SetUp through ASSERT before root is used.
        char pattern[] = "/tmp/qor-pppd-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        root = pattern;
        fs::create_directories(root + "/sys");
        fs::create_directories(root + "/record");
        settings.phonebook_dir = root + "/peers";
        // pppd and xl2tpd both start as the same program, and the scenario in the environment
        // decides what each run does.
        settings.pppd_program = QOR_FAKE_PPPD;
        settings.xl2tpd_program = QOR_FAKE_PPPD;
        settings.net_class_dir = root + "/sys";
        // /dev/null passes as the PPP device, while a path that does not exist makes ConnectEx
        // refuse with DeviceNotReady, as ClearErrorsWhenTheDialCannotStart checks.
        settings.ppp_device = "/dev/null";
        // Lets the tests run unprivileged. ClearErrorsWhenTheDialCannotStart turns this back on to
        // reach AccessDenied.
        settings.require_root = false;
        settings.poll_interval_ms = 10;
        ::setenv("QOR_FAKE_SYS", (root + "/sys").c_str(), 1);
        ::setenv("QOR_FAKE_PPPD_RECORD", (root + "/record").c_str(), 1);
        start_layer();
    }
    // Unsets only the variables a test sets. QOR_FAKE_SYS and the record folder are set again by
    // the next SetUp.
    void TearDown() override {
        dialer.reset();
        dialup.reset();
        ::unsetenv("QOR_FAKE_PPPD_SCENARIO");
        ::unsetenv("QOR_FAKE_PPPD_LOG");
        fs::remove_all(root);
    }
    // Rebuilds the layer from the current settings, so a test edits settings and then calls this.
    // The dialer was built on the old layer, so it is dropped before that layer is replaced, the
    // same order TearDown keeps.
    void start_layer() {
        dialer.reset();
        dialup = std::make_unique<PppdDialup>(loop, settings, routes);
        dialer = std::make_unique<RasDialer>(*dialup);
    }
    // For example, peers("e.peer") gives <root>/peers/e.peer.
    std::string peers(const std::string& name) const { return settings.phonebook_dir + "/" + name; }

    // Stores the entry's properties, then its user name and password. The first nonzero code is
    // returned as it is, so a refused property write stops before any secret is stored.
    int put_entry(const text& name, bool l2tp = false, const text& password = u"pw") {
        RasEntry e;
        e.VpnStrategy = l2tp ? VpnStrategy::vpnL2tpOnly : VpnStrategy::vpnPptpOnly;
        e.LocalPhoneNumber = u"10.0.0.1";
        e.EncryptionType = EncryptionType::encrypt128bit;
        e.bRequireMsCHAP2 = true;
        if (int r = dialup->PutAllEntryProps(name, e); r != 0) {
            return r;
        }
        return dialup->PutDialProps(name, u"rurevavid07\\bob", password);
    }
    // Returns only ConnectEx's immediate code. The outcome of the dial arrives later through
    // ConnectState while the loop runs.
    int dial(const char* scenario, const text& name = u"0305973045", bool l2tp = false,
             const text& password = u"pw") {
        ::setenv("QOR_FAKE_PPPD_SCENARIO", scenario, 1);
        EXPECT_EQ(0, put_entry(name, l2tp, password));
        dialer->EntryName = name;
        EXPECT_EQ(0, dialer->GetDialParams());
        return dialer->ConnectEx(handle);
    }
    // Waits (bounded, in real time: a real child process runs) until `done` holds.
    template <class Pred>
    bool wait_until(Pred done, int ms = 5000) {
        // Each round runs the virtual loop to idle before testing, so callbacks for a child's exit
        // or output are seen. The count advances 5 for each 5 ms sleep, so the default allows at
        // most 1000 rounds.
        for (int waited = 0; waited < ms; waited += 5) {
            loop.run_until_idle();
            if (done()) {
                return true;
            }
            ::usleep(5000);
        }
        return false;
    }
    bool decided() const {
        // A dial counts as decided once it is connected or ConnectState holds an error code from
        // 602 to 1000. Any other state means it is still dialling.
        const int s = dialer->ConnectState();
        return s == RASCS_Connected || (s >= 602 && s <= 1000);
    }
};

// The scenario "exit N" makes the started program exit with status N. The table gives the code
// each status must end the dial with. Status 42, outside 0 to 19, gets 800, like 8, 9 and 18.
TEST_F(PppdDialupTest, EveryExitStatusGivesItsErrorCode) {
    const std::pair<int, int> expected[] = {
        {0, 628},  {1, 633},  {2, 633},  {3, 633},  {4, 633},  {5, 619},  {6, 602},
        {7, 633},  {8, 800},  {9, 800},  {10, 734}, {11, 930}, {12, 619}, {13, 619},
        {14, 619}, {15, 718}, {16, 619}, {17, 619}, {18, 800}, {19, 691}, {42, 800},
    };
    for (const auto& [status, code] : expected) {
        SCOPED_TRACE(status);
        const std::string scenario = "exit " + std::to_string(status);
        // Every round dials the same entry again, which works only because the previous round hung
        // its dial up.
        ASSERT_EQ(0, dial(scenario.c_str()));
        ASSERT_TRUE(wait_until([&] { return decided(); }));
        EXPECT_EQ(code, dialer->ConnectState());
        EXPECT_FALSE(dialer->StatusStr().empty());
        // The status tick reads the code until the failed dial is hung up, then nothing.
        dialer->CurrentStatusEx(handle, 0);
        EXPECT_EQ(code, dialer->ConnectState());
        // Hanging up a failed dial returns 0 even though the dial never connected.
        EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
        dialer->CurrentStatusEx(handle, 0);
        EXPECT_EQ(RAS_UnknownState, dialer->ConnectState());
    }
    // The pppd was started with nothing but its peer file.
    EXPECT_EQ(std::string(QOR_FAKE_PPPD) + "\nfile\n" + peers("0305973045.peer") + "\n",
              read_file(root + "/record/argv.txt"));
}

// When pppd's log shows that our credentials were refused, by MS-CHAP or PAP, the code is 691
// whatever the exit status. A hang-up alone, or the peer failing our check, keeps the code of the
// status.
TEST_F(PppdDialupTest, RefusedCredentialsInPppdsLogGive691WhateverTheStatus) {
    const char* refused =
        "Connect: ppp0 <--> /dev/pts/3\n"
        "MS-CHAP authentication failed: E=691 Authentication failure\n"
        "CHAP authentication failed\n";
    struct Case {
        const char* what;
        bool l2tp;
        const char* scenario;  // for pppd itself, under xl2tpd for L2TP
        std::string log;
        int code;
    };
    // For L2TP the scenario governs the pppd that runs under xl2tpd, and the expected code can
    // only come from the log.
    const Case cases[] = {
        {"PPTP: the server's hang-up overtook the refusal", false, "exit 16",
         std::string(refused) + "Modem hangup\nConnection terminated.\n", 691},
        {"PPTP: PAP refused", false, "exit 16", "PAP authentication failed\n", 691},
        {"PPTP: a hang-up without a refusal", false, "exit 16", "Modem hangup\n", 619},
        {"PPTP: the peer failed our check, not we its", false, "exit 11",
         "Peer bob failed CHAP authentication\n", 930},
        {"L2TP: pppd under xl2tpd refused", true, "exit 19", refused, 691},
        {"L2TP: pppd under xl2tpd gave up otherwise", true, "exit 10",
         "LCP: timeout sending Config-Requests\n", 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("QOR_FAKE_PPPD_LOG", c.log.c_str(), 1);
        // The entry is named e, so pppd's log is peers("e.log"), and it must be kept exactly as
        // written.
        ASSERT_EQ(0, dial(c.scenario, u"e", c.l2tp));
        // Taken now so that the process can be checked after the hang-up.
        const pid_t leader = dialup->process_of(handle);
        // Under xl2tpd nothing exits with a status: only the log can end the dial this soon.
        ASSERT_TRUE(wait_until([&] { return decided(); }));
        EXPECT_EQ(c.code, dialer->ConnectState());
        EXPECT_EQ(c.log, read_file(peers("e.log")));
        EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
        // Even for a dial already decided by its log, hang-up must leave the dial's process ended.
        EXPECT_TRUE(process_gone(leader));
    }
    ::unsetenv("QOR_FAKE_PPPD_LOG");
}

TEST_F(PppdDialupTest, ComesUpCountsTrafficAndHangsUpWithItsWholeGroup) {
    ASSERT_EQ(0, dial("up ppp7 10.9.0.2 10.9.0.1 tx 1234567 rx 2000400 child"));
    // ConnectEx returns before the link is up, so the state right after it is RASCS_OpenPort.
    EXPECT_EQ(RASCS_OpenPort, dialer->ConnectState());
    ASSERT_TRUE(wait_until([&] { return decided(); }));
    ASSERT_EQ(RASCS_Connected, dialer->ConnectState());

    dialer->CurrentStatusEx(handle, 0);
    EXPECT_EQ(RASCS_Connected, dialer->ConnectState());
    EXPECT_EQ(u"10.9.0.2", dialer->ClientAddress(handle));
    dialer->GetConnection();
    EXPECT_EQ(u"0305973045", dialer->CurConnName);
    EXPECT_EQ(handle, dialer->CurRasConn);

    // The entry goes once connected; the connection stays.
    EXPECT_EQ(0, dialer->DeletePhonebook());
    // Deleting the entry while connected removes the secret and the log but keeps the .up file,
    // which goes only at hang-up.
    EXPECT_FALSE(fs::exists(peers("0305973045.secret")));
    EXPECT_FALSE(fs::exists(peers("0305973045.log")));

    // Counters are read from <root>/sys/ppp7/statistics, where QOR_FAKE_SYS points the started
    // program.
    RasStats stats(*dialup);
    stats.bind_slot(handle);
    stats.GetPerfStats();
    EXPECT_EQ(1234567u, stats.BytesXmited());
    EXPECT_EQ(2000400u, stats.BytesRcved());
    // After the reset, reads are relative: tx 1234667 - 1234567 = 100, and rx, unchanged, gives 0.
    stats.ResetPerfStats();
    std::ofstream(root + "/sys/ppp7/statistics/tx_bytes") << "1234667\n";
    stats.GetPerfStats();
    EXPECT_EQ(100u, stats.BytesXmited());
    EXPECT_EQ(0u, stats.BytesRcved());

    const pid_t pppd = dialup->process_of(handle);
    // Collected while pppd runs, because once it dies its children are reparented and can no
    // longer be found through it.
    const auto children = descendants_of(pppd);
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, true));
    EXPECT_TRUE(process_gone(pppd));
    for (pid_t child : children) {
        // pppd must be gone when DisconnectEx returns, but its children get time to end after the
        // group is signalled.
        EXPECT_TRUE(wait_until([&] { return process_gone(child); }, 2000)) << child;
    }
    // One more turn of the loop lets the exit be handled, so the state reaches RASCS_Disconnected.
    loop.run_until_idle();
    EXPECT_EQ(RASCS_Disconnected, dialer->ConnectState());
    EXPECT_TRUE(dialup->GetConnection().empty());
    EXPECT_FALSE(fs::exists(peers("0305973045.up")));
}

// SIGHUP ends a live link from outside. The layer reports RASCS_Disconnected with no error code,
// and the next status tick reports RAS_UnknownState.
TEST_F(PppdDialupTest, DropAfterConnectingIsNoErrorAndStatusTurnsUnknown) {
    ASSERT_EQ(0, dial("up ppp3 10.9.0.2 10.9.0.1"));
    ASSERT_TRUE(wait_until([&] { return decided(); }));
    ::kill(dialup->process_of(handle), SIGHUP);
    ASSERT_TRUE(wait_until([&] { return dialer->ConnectState() == RASCS_Disconnected; }));
    dialer->CurrentStatusEx(handle, 0);
    EXPECT_EQ(RAS_UnknownState, dialer->ConnectState());
    EXPECT_TRUE(dialup->GetConnection().empty());
}

// The scenario waits 10 s before exiting with 19, so the hang-up arrives while the dial is still
// undecided.
TEST_F(PppdDialupTest, UndecidedDialIsEndedByHangUpWithoutAnError) {
    ASSERT_EQ(0, dial("exit 19 after 10000"));
    const pid_t pppd = dialup->process_of(handle);
    EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
    EXPECT_TRUE(process_gone(pppd));
    // Waits 100 ms only so that a late exit report would show, if one came.
    wait_until([] { return false; }, 100);
    // The state stays where the hang-up found the dial, not at the 691 that exit 19 gives in the
    // table above.
    EXPECT_EQ(RASCS_ConnectDevice, dialer->ConnectState());
}

// Runs a dial with a recognisable password and checks that the password appears only in the
// entry's secret file.
TEST_F(PppdDialupTest, PasswordNeverShowsInProcessesOrFolderOutsideItsSecret) {
    const text canary = u"CANARY-7f3a-secret";
    ::setenv("QOR_FAKE_PPPD_LOG", "Using interface ppp5\n", 1);
    ASSERT_EQ(0, dial("up ppp5 10.9.0.2 10.9.0.1 child", u"e1", false, canary));
    ASSERT_TRUE(wait_until([&] { return decided(); }));
    const std::string needle = to_utf8(canary);
    // Scans the command line and environment of every process, not only this test's children, so a
    // leak through any helper shows.
    DIR* proc = ::opendir("/proc");
    ASSERT_NE(nullptr, proc);
    int inspected = 0;
    while (const dirent* e = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) {
            continue;
        }
        for (const char* part : {"/cmdline", "/environ"}) {
            const std::string content = read_file(std::string("/proc/") + e->d_name + part);
            // Counts files that had content, so the test cannot pass with nothing read if /proc
            // could not be read.
            inspected += content.empty() ? 0 : 1;
            EXPECT_EQ(std::string::npos, content.find(needle)) << e->d_name << part;
        }
    }
    ::closedir(proc);
    EXPECT_GT(inspected, 0);
    // Every file in the phonebook folder except the secret is searched, including the peer file,
    // the .up file and pppd's log.
    for (const auto& file : fs::directory_iterator(settings.phonebook_dir)) {
        const std::string name = file.path().filename();
        if (name != "e1.secret") {
            EXPECT_EQ(std::string::npos, read_file(file.path()).find(needle)) << name;
        }
    }
    struct stat st {};
    ASSERT_EQ(0, ::stat(peers("e1.secret").c_str(), &st));
    // Compares the permission bits only: 0600 is read and write for the owner alone.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // pppd's log is read back, so it must be there, and closed to others like the secret.
    ASSERT_EQ(0, ::stat(peers("e1.log").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ::unsetenv("QOR_FAKE_PPPD_LOG");
    ASSERT_EQ(0, ::stat(settings.phonebook_dir.c_str(), &st));
    // The folder itself is 0700, so others cannot list or enter it.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
}

// Each refusal here comes straight from ConnectEx, with a status text naming its cause, before any
// process starts.
TEST_F(PppdDialupTest, ClearErrorsWhenTheDialCannotStart) {
    ASSERT_EQ(0, put_entry(u"e"));
    dialer->EntryName = u"e";
    ASSERT_EQ(0, dialer->GetDialParams());

    // This PPP device path does not exist, so the host is taken to have no PPP support.
    settings.ppp_device = root + "/no-ppp";
    start_layer();
    ASSERT_EQ(0, put_entry(u"e"));
    dialer->EntryName = u"e";
    dialer->GetDialParams();
    EXPECT_EQ(ras_error::DeviceNotReady, dialer->ConnectEx(handle));
    EXPECT_NE(std::u16string::npos, dialer->StatusStr().find(u"no PPP support"));

    settings.ppp_device = "/dev/null";
    settings.pppd_program = root + "/missing-pppd";
    start_layer();
    ASSERT_EQ(0, put_entry(u"e"));
    dialer->EntryName = u"e";
    dialer->GetDialParams();
    EXPECT_EQ(ras_error::DeviceNotReady, dialer->ConnectEx(handle));
    EXPECT_NE(std::u16string::npos, dialer->StatusStr().find(u"missing-pppd"));

    // Only reachable when the test is not root, since require_root refuses only a user who is not
    // root.
    if (::geteuid() != 0) {
        settings.require_root = true;
        start_layer();
        ASSERT_EQ(0, put_entry(u"e"));
        dialer->EntryName = u"e";
        dialer->GetDialParams();
        EXPECT_EQ(ras_error::AccessDenied, dialer->ConnectEx(handle));
        EXPECT_NE(std::u16string::npos, dialer->StatusStr().find(u"root"));
    }
    // An entry name that was never stored is refused even though no dial parameters were loaded
    // for it.
    dialer->EntryName = u"unknown";
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, dialer->ConnectEx(handle));
}

// A ';' or a line break in a value could add commands or options to pppd's files. Each such value
// is refused with its own code, and nothing is written.
TEST_F(PppdDialupTest, HostileValuesAreRefusedWithTheirCode) {
    RasEntry e;
    e.LocalPhoneNumber = u"10.0.0.1;reboot";
    EXPECT_EQ(ras_error::InvalidParameter, dialup->PutAllEntryProps(u"e", e));
    EXPECT_FALSE(fs::exists(peers("e.peer")));
    e.LocalPhoneNumber = u"10.0.0.1";
    // A name with "../" would leave the phonebook folder, and a line break is refused the same
    // way.
    EXPECT_EQ(ras_error::InvalidName, dialup->PutAllEntryProps(u"../evil", e));
    EXPECT_EQ(ras_error::InvalidName, dialup->ValidateName(u"a\nb"));
    ASSERT_EQ(0, dialup->PutAllEntryProps(u"e", e));
    // A newline in the password would start a second option line, here a plugin, so the password
    // is refused.
    EXPECT_EQ(ras_error::InvalidParameter, dialup->PutDialProps(u"e", u"bob", u"pw\nplugin x.so"));
    EXPECT_EQ(ras_error::InvalidParameter, dialup->PutDialProps(u"e", u"bob\r", u"pw"));
    EXPECT_NE(std::u16string::npos,
              dialup->error_text(ras_error::InvalidParameter).find(u"control"));
    EXPECT_FALSE(fs::exists(peers("e.secret")));
}

// Checks that a stored name is taken until it is deleted, and that the layer refuses symbolic
// links in place of its files or folder.
TEST_F(PppdDialupTest, PhonebookLifecycleAndPlantedLinks) {
    EXPECT_EQ(0, dialup->ValidateName(u"e"));
    ASSERT_EQ(0, put_entry(u"e"));
    // A stored name is taken, so ValidateName gives AlreadyExists until the entry is deleted.
    EXPECT_EQ(ras_error::AlreadyExists, dialup->ValidateName(u"e"));
    EXPECT_EQ(0, dialup->DeletePhonebook(u"e"));
    EXPECT_FALSE(fs::exists(peers("e.peer")));
    EXPECT_FALSE(fs::exists(peers("e.secret")));
    // A second delete finds nothing and says so, rather than returning 0.
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, dialup->DeletePhonebook(u"e"));
    EXPECT_EQ(0, dialup->ValidateName(u"e"));

    // A link planted where an entry's file goes is refused, and its target left alone.
    const std::string target = root + "/target";
    std::ofstream(target) << "untouched";
    // The link sits where the entry's peer file would be written.
    fs::create_symlink(target, peers("evil.peer"));
    RasEntry e;
    e.LocalPhoneNumber = u"10.0.0.1";
    // Writing through the link would overwrite the target, so the whole write is refused.
    EXPECT_NE(0, dialup->PutAllEntryProps(u"evil", e));
    EXPECT_EQ("untouched", read_file(target));

    // A phonebook folder that is itself a link is not used.
    fs::create_directories(root + "/elsewhere");
    // The folder path is a link to another folder, and nothing may be created in that folder.
    fs::create_directory_symlink(root + "/elsewhere", root + "/linked");
    settings.phonebook_dir = root + "/linked";
    start_layer();
    EXPECT_NE(0, dialup->PutAllEntryProps(u"x", e));
    EXPECT_TRUE(fs::is_empty(root + "/elsewhere"));
}

// An L2TP entry has an .l2tp.conf file and a peer file without a pty line. A PPTP entry has a pty
// line and no .l2tp.conf.
TEST_F(PppdDialupTest, AnEntryThatChangesProtocolKeepsNoFileOfTheFormerOne) {
    ASSERT_EQ(0, put_entry(u"e", true));
    EXPECT_TRUE(fs::exists(peers("e.l2tp.conf")));
    ASSERT_EQ(0, put_entry(u"e", false));
    EXPECT_FALSE(fs::exists(peers("e.l2tp.conf")));
    EXPECT_NE(std::string::npos, read_file(peers("e.peer")).find("pty "));
    ASSERT_EQ(0, put_entry(u"e", true));
    EXPECT_EQ(std::string::npos, read_file(peers("e.peer")).find("pty "));
    EXPECT_EQ(0, dialup->DeletePhonebook(u"e"));
    std::vector<std::string> left;
    for (const auto& file : fs::directory_iterator(settings.phonebook_dir)) {
        left.push_back(file.path().filename());
    }
    std::sort(left.begin(), left.end());
    // Deleting leaves only the two shared scripts, which no entry deletion removes.
    EXPECT_EQ((std::vector<std::string>{"qor-ip-down", "qor-ip-up"}), left);
}

// A client killed outright leaves its pppd (with the pptp it started), entry and secret
// behind. It runs in a child process here, killed by SIGKILL once its dial is up, so that its
// journal is truly orphaned; the next start's replay ends and removes exactly what it left.
TEST_F(PppdDialupTest, LeftoversOfAKilledClientAreRemovedAtStart) {
    // The child reports pppd's pid through this pipe before it kills itself.
    int report[2];
    ASSERT_EQ(0, ::pipe(report));
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    // The branch runs in the forked client, which builds its own loop, routes, layer and dialer
    // from the same settings.
    if (client == 0) {
        ::close(report[0]);
        // Nothing of the parent's layer runs here (its threads are not copied); this process
        // only ever ends by SIGKILL or _exit, so it is never destroyed.
        sim::VirtualEventLoop own_loop;
        sim::MemoryRoutingTable own_routes;
        PppdDialup layer(own_loop, settings, own_routes);
        RasDialer own_dialer(layer);
        ::setenv("QOR_FAKE_PPPD_SCENARIO", "up ppp4 10.9.0.2 10.9.0.1 child", 1);
        RasEntry e;
        e.LocalPhoneNumber = u"10.0.0.1";
        RasHandle h = 0;
        own_dialer.EntryName = u"0305973045";
        // Any failure ends the child with _exit(1), which the parent sees as a missing report and
        // a status that is not a signal.
        if (layer.PutAllEntryProps(u"0305973045", e) != 0 ||
            layer.PutDialProps(u"0305973045", u"bob", u"pw") != 0 ||
            own_dialer.GetDialParams() != 0 || own_dialer.ConnectEx(h) != 0) {
            ::_exit(1);
        }
        // Waits at most about 5 s for the link to come up before reporting.
        for (int waited = 0; waited < 5000 && own_dialer.ConnectState() != RASCS_Connected;
             waited += 5) {
            own_loop.run_until_idle();
            ::usleep(5000);
        }
        const pid_t pppd = layer.process_of(h);
        // Writes the raw pid_t, and the parent reads exactly sizeof pppd bytes.
        [[maybe_unused]] auto n = ::write(report[1], &pppd, sizeof pppd);
        ::kill(::getpid(), SIGKILL);
    }
    ::close(report[1]);
    pid_t pppd = -1;
    // If the child exits without writing, read returns 0, because the parent closed its own write
    // end above and the child's write end closes when it exits.
    const bool told = ::read(report[0], &pppd, sizeof pppd) == sizeof pppd;
    ::close(report[0]);
    int status = 0;
    ::waitpid(client, &status, 0);
    ASSERT_TRUE(told);
    // A client killed by SIGKILL had no chance to undo anything, so everything it changed is still
    // in place.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(pppd, 1);
    const auto children = descendants_of(pppd);
    ASSERT_FALSE(children.empty());
    // pppd outlives the killed client, which is the leftover the replay must end.
    ASSERT_FALSE(process_gone(pppd));
    ASSERT_TRUE(fs::exists(peers("0305973045.secret")));
    ASSERT_TRUE(fs::exists(peers("0305973045.up")));

    // The next start: its journal takes over the killed client's changes and replays them.
    FileHostJournal journal(root + "/journal");
    sim::SimTunnelDns tunnel_dns;
    sim::SimIpv6Guard ipv6;
    ProcHostLeftovers leftovers(2000);
    // The replay returns 0 here. It must end the orphaned pppd and its children and remove the
    // entry's files, which the following checks confirm.
    EXPECT_EQ(0u, replay_host_journal(journal, HostUndo{routes, tunnel_dns, ipv6, &leftovers}));
    EXPECT_TRUE(wait_until([&] { return process_gone(pppd); }, 3000));
    for (pid_t child : children) {
        EXPECT_TRUE(wait_until([&] { return process_gone(child); }, 3000));
    }
    for (const char* file : {"0305973045.secret", "0305973045.peer", "0305973045.up",
                             "0305973045.pid", "0305973045.log"}) {
        EXPECT_FALSE(fs::exists(peers(file))) << file;
    }
    // The shared ip-up script stays, because it belongs to no single dial.
    EXPECT_TRUE(fs::exists(peers("qor-ip-up")));
    // Nothing is left pending once everything the killed client did is undone.
    EXPECT_TRUE(journal.pending().empty());
}

// Two processes dial from one phonebook folder (the desktop client and the command line): the
// second's start, and its replay of the journal, leave the first's dial and files alone.
TEST_F(PppdDialupTest, ASecondLayerOnTheSameFolderLeavesTheFirstsDialUp) {
    // Gives the server a default gateway, so the first dial adds its host route to the server.
    desktop_routes(routes);
    ASSERT_EQ(0, dial("up ppp4 10.9.0.2 10.9.0.1 child"));
    ASSERT_TRUE(wait_until([&] { return decided(); }));
    ASSERT_EQ(RASCS_Connected, dialer->ConnectState());
    const pid_t pppd = dialup->process_of(handle);
    const auto rows = routes.rows;

    sim::VirtualEventLoop other_loop;
    FileHostJournal other_journal(root + "/journal");
    // A second layer opened with the same settings and journal file, as a second process would
    // open them.
    PppdDialup second(other_loop, settings, routes, &other_journal);
    sim::SimTunnelDns tunnel_dns;
    sim::SimIpv6Guard ipv6;
    ProcHostLeftovers leftovers(200);
    // The first layer's process is alive, so the replay must leave its changes pending for that
    // layer and undo nothing.
    EXPECT_EQ(0u,
              replay_host_journal(other_journal, HostUndo{routes, tunnel_dns, ipv6, &leftovers}));
    EXPECT_TRUE(other_journal.pending().empty()) << "it took over nothing of a live process";

    EXPECT_FALSE(process_gone(pppd));
    for (const char* file : {"0305973045.secret", "0305973045.peer", "0305973045.up"}) {
        EXPECT_TRUE(fs::exists(peers(file))) << file;
    }
    // Compares the whole table, so any change to the server's host route or to other rows fails.
    EXPECT_EQ(rows, routes.rows) << "the server's host route stays";
    dialer->CurrentStatusEx(handle, 0);
    EXPECT_EQ(RASCS_Connected, dialer->ConnectState());
    EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
    EXPECT_TRUE(process_gone(pppd));
}

// What the layer writes down lasts exactly as long as the change: the route, the process and the
// files are named before they exist and struck off when the hang-up and the deletion undo them.
TEST_F(PppdDialupTest, TheJournalNamesEveryChangeWhileItLasts) {
    // Rebuilds the layer with a journal of the test's own, so each record the layer writes can be
    // read back.
    desktop_routes(routes);
    FileHostJournal journal(root + "/own-journal");
    dialer.reset();
    dialup = std::make_unique<PppdDialup>(loop, settings, routes, &journal);
    dialer = std::make_unique<RasDialer>(*dialup);
    const auto facilities = [&] {
        std::vector<std::string> out;
        for (const auto& change : journal.pending()) {
            out.push_back(change.facility);
        }
        return out;
    };
    ASSERT_EQ(0, put_entry(u"e", true));
    // Storing an entry records one file change, which lists every file the entry may own, the L2TP
    // config included.
    EXPECT_EQ(std::vector<std::string>{host_change::kDialFiles}, facilities());
    const auto entry_files = parse_files_undo_record(journal.pending()[0].undo);
    ASSERT_TRUE(entry_files);
    EXPECT_EQ(settings.phonebook_dir, entry_files->folder);
    for (const char* name : {"e.peer", "e.secret", "e.log", "e.l2tp.conf"}) {
        EXPECT_NE(std::find(entry_files->names.begin(), entry_files->names.end(), name),
                  entry_files->names.end())
            << name;
    }

    ASSERT_EQ(0, dial("up ppp0 10.9.0.2 10.9.0.1", u"e", true));
    ASSERT_TRUE(wait_until([&] { return decided(); }));
    // The dial's own put_entry adds a second file record. The route is recorded next and the
    // process last, each before it exists.
    EXPECT_EQ((std::vector<std::string>{host_change::kDialFiles, host_change::kDialFiles,
                                        host_change::kRoutes, host_change::kDialProcess}),
              facilities());
    const auto process = parse_process_undo_record(journal.pending().back().undo);
    ASSERT_TRUE(process);
    EXPECT_EQ(dialup->process_of(handle), process->pid);
    // The start time ties the record to this process, so a later replay cannot end another process
    // that reuses the pid.
    EXPECT_EQ(process_start_time(process->pid), process->start_time);

    EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
    // Hang-up removes the route and process records but leaves the entry's file records.
    EXPECT_EQ(std::vector<std::string>{host_change::kDialFiles}, facilities())
        << "the entry's files stay until the entry goes";
    EXPECT_EQ(0, dialup->DeletePhonebook(u"e"));
    EXPECT_TRUE(facilities().empty());
}

// control.txt holds what was written to xl2tpd's control pipe. "c l2" asks it to connect the LAC
// named after the entry.
TEST_F(PppdDialupTest, L2tpDialsThroughTheLacControlPipe) {
    ASSERT_EQ(0, dial("up ppp9 10.9.0.6 10.9.0.5", u"l2", true));
    ASSERT_TRUE(wait_until([&] { return decided(); }));
    EXPECT_EQ(RASCS_Connected, dialer->ConnectState());
    EXPECT_EQ("c l2\n", read_file(root + "/record/control.txt"));
    EXPECT_EQ(u"10.9.0.6", dialer->ClientAddress(handle));
    EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
}

// The host as a desktop has it: the uplink (index 2) with its network and the default route
// through its gateway.
void desktop_routes(sim::MemoryRoutingTable& routes) {
    // Takes an IPv4 address from its four bytes in order, so a(192, 168, 1, 1) is 192.168.1.1.
    const auto a = [](std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint8_t w) {
        return address_from_bytes({x, y, z, w});
    };
    routes.rows = {{0, 0, a(192, 168, 1, 1), 2, 1, 16, 100, 254},
                   {a(192, 168, 1, 0), a(255, 255, 255, 0), 0, 2, 1, 2, 100, 254}};
}

TEST_F(PppdDialupTest, TheServerKeepsAHostRouteAroundTheTunnelWhileTheDialLasts) {
    desktop_routes(routes);
    const auto before = routes.rows;
    const ForwardRow expected{address_from_bytes({10, 0, 0, 1}),
                              0xFFFFFFFFu,
                              address_from_bytes({192, 168, 1, 1}),
                              2,
                              1,
                              4 /* set by hand */,
                              100,
                              254};
    for (const bool l2tp : {false, true}) {
        SCOPED_TRACE(l2tp ? "L2TP" : "PPTP");
        ASSERT_EQ(0, dial("up ppp0 10.9.0.2 10.9.0.1", u"e", l2tp));
        // Before pppd may replace the default route, not only once the link is up.
        EXPECT_EQ(before.size() + 1, routes.rows.size());
        ASSERT_TRUE(wait_until([&] { return decided(); }));
        EXPECT_NE(std::find(routes.rows.begin(), routes.rows.end(), expected), routes.rows.end());
        EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
        EXPECT_EQ(before, routes.rows) << "the hang-up took the route away";

        // A dial that ends by itself (a drop) takes it away too.
        ASSERT_EQ(0, dial("up ppp0 10.9.0.2 10.9.0.1", u"e", l2tp));
        ASSERT_TRUE(wait_until([&] { return decided(); }));
        ASSERT_EQ(before.size() + 1, routes.rows.size());
        ::kill(dialup->process_of(handle), SIGTERM);
        // After a drop, the route goes away without any hang-up call.
        EXPECT_TRUE(wait_until([&] { return routes.rows == before; }));
        // The result is not checked, because the dial already ended; the call only clears it
        // before the next round.
        dialer->DisconnectEx(handle, 0, 3000, false);
    }
}

TEST_F(PppdDialupTest, AServerOnTheLocalNetworkOrBehindItsOwnRouteGetsNoHostRoute) {
    desktop_routes(routes);
    routes.rows.push_back({address_from_bytes({10, 0, 0, 0}), address_from_bytes({255, 0, 0, 0}),
                           address_from_bytes({192, 168, 1, 254}), 2, 1, 4, 0, 254});
    const auto before = routes.rows;
    ASSERT_EQ(0, dial("up ppp0 10.9.0.2 10.9.0.1"));
    ASSERT_TRUE(wait_until([&] { return decided(); }));
    EXPECT_EQ(before, routes.rows);
    EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
    EXPECT_EQ(before, routes.rows);
}

// For L2TP, process_of gives xl2tpd, and the hang-up must end pppd first.
TEST_F(PppdDialupTest, L2tpHangUpEndsPppdBeforeXl2tpd) {
    ASSERT_EQ(0, dial("up ppp9 10.9.0.6 10.9.0.5", u"l2", true));
    ASSERT_TRUE(wait_until([&] { return decided(); }));
    ASSERT_EQ(RASCS_Connected, dialer->ConnectState());
    const pid_t xl2tpd = dialup->process_of(handle);
    EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
    // The started xl2tpd writes this file when it ends, noting that pppd had already ended.
    EXPECT_EQ("after pppd\n", read_file(root + "/record/xl2tpd-end.txt"));
    EXPECT_TRUE(process_gone(xl2tpd));
}

TEST_F(PppdDialupTest, L2tpDialBindsAPortOfItsOwnBesideTheSystemXl2tpd) {
    // What the system's xl2tpd (and a dial of another client) would hold.
    auto hold = [](int port) {
        // Holds a UDP port on all addresses, as another xl2tpd would.
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(static_cast<std::uint16_t>(port));
        ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
        return fd;
    };
    // 1701 is L2TP's standard port, which the system's own xl2tpd would hold.
    const int system_xl2tpd = hold(1701);
    // The first port of the layer's range is held too, so the dial must pick a later one.
    const int taken = hold(kL2tpFirstLocalPort);
    ASSERT_EQ(0, dial("up ppp9 10.9.0.6 10.9.0.5", u"l2", true));
    ASSERT_TRUE(wait_until([&] { return decided(); }));
    const std::string config = read_file(peers("l2.l2tp.conf"));
    EXPECT_EQ(0u, config.find("[global]\nport = ")) << config;
    // The port number follows "[global]\nport = " at the start of the config, which the check
    // above confirms.
    const int port = std::atoi(config.c_str() + std::strlen("[global]\nport = "));
    EXPECT_GT(port, kL2tpFirstLocalPort);
    // The chosen port must lie inside the layer's own range and skip the port held above.
    EXPECT_LT(port, kL2tpFirstLocalPort + kL2tpLocalPorts);
    EXPECT_NE(std::string::npos, config.find("\nlns = 10.0.0.1\n"));
    EXPECT_EQ(0, dialer->DisconnectEx(handle, 0, 3000, false));
    ::close(system_xl2tpd);
    ::close(taken);
}

// The kind "sim" gives a SimDialup, and an unknown kind throws invalid_argument.
TEST(MakeDialupTest, ChoosesTheServiceByKind) {
    sim::VirtualEventLoop loop;
    sim::MemoryRoutingTable routes;
    DialupSettings settings;
    EXPECT_NE(nullptr,
              dynamic_cast<sim::SimDialup*>(make_dialup("sim", settings, loop, routes).get()));
    EXPECT_THROW(make_dialup("modem", settings, loop, routes), std::invalid_argument);
    settings.sim_scenario_file = "/nonexistent/scenario";
    // A scenario file that does not exist makes "sim" throw ScenarioError instead of building a
    // SimDialup.
    EXPECT_THROW(make_dialup("sim", settings, loop, routes), sim::ScenarioError);
}

}  // namespace
}  // namespace qor::linux_impl
