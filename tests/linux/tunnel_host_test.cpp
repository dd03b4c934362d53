// The Linux side of the tunnel's safeguards on temporary folders: the journal's files, the
// kernel switch of the IPv6 guard, the resolver file swap and resolvconf record, and the up
// script that hands the far end's servers over and runs the system's hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "file_tree.h"
#include "platform/linux/file_host_journal.h"
#include "platform/linux/linux_ipv6_guard.h"
#include "platform/linux/linux_tunnel_dns.h"
#include "platform/linux/pppd/pppd_up_script.h"
#include "platform/linux/program_runner.h"
#include "temp_folder.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// Reads in binary so bytes compare exactly. A missing file yields an empty string.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// lstat does not follow a symlink, and the mask keeps the permission bits together with the
// setuid, setgid and sticky bits. If lstat fails, st stays zeroed and the result is 0.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(FileHostJournalTest, ChangesOutliveTheProcessThatWroteThem) {
    testing::TempFolder tmp;
    const std::string folder = tmp.file("journal");
    std::uint64_t routes = 0;
    {
        linux_impl::FileHostJournal journal(folder);
        ASSERT_TRUE(journal.ok());
        // record returns a nonzero id. This change is never settled, so it must still be pending
        // after the reopen.
        routes = journal.record(host_change::kRoutes, "1 2 3 4\n");
        const auto dns =
            journal.record(host_change::kDns, "file eth0\nfile 420\nnameserver 1.1.1.1\n");
        ASSERT_NE(routes, 0u);
        // Settling the DNS change strikes it off, so it must not come back as pending.
        journal.settle(dns);
        // A facility name with a slash is refused with id 0, because the name becomes part of a
        // file name.
        EXPECT_EQ(journal.record("no/slash", "x"), 0u) << "a facility name becomes a file name";
    }  // killed here
    // A write that never finished leaves a temporary file, which names no change.
    testing::write_file(fs::path(folder) / ".00000000000000000009.dns.1.0.tmp", "half");
    linux_impl::FileHostJournal next(folder);
    const auto pending = next.pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0], (HostChange{routes, host_change::kRoutes, "1 2 3 4\n"}));
    const auto later = next.record(host_change::kIpv6Guard, "nft");
    // A new journal's ids continue above those of the earlier run.
    EXPECT_GT(later, routes) << "ids keep their order across starts";
    EXPECT_EQ(next.pending().back().id, later);
    // The journal folder is created with owner-only access.
    EXPECT_EQ(mode_of(folder), 0700u);
}

// Processes sharing one journal folder: each writes in its own subfolder; a journal that
// opens takes over the changes of a process that has ended, never those of one that runs.
TEST(FileHostJournalTest, TakesOverOnlyTheChangesOfProcessesThatEnded) {
    testing::TempFolder tmp;
    const std::string folder = tmp.file("journal");
    // Kept open for the whole test, so its changes count as those of a process that still runs.
    auto live = std::make_unique<linux_impl::FileHostJournal>(folder);
    ASSERT_TRUE(live->ok());
    const auto live_route = live->record(host_change::kRoutes, "1 2 3 4\n");
    std::uint64_t ended_guard = 0;
    {
        // Closes without settling anything, so its two changes are left for the next journal to
        // take over.
        linux_impl::FileHostJournal ended(folder);
        ended_guard = ended.record(host_change::kIpv6Guard, "nft");
        ended.record(host_change::kDialProcess, "4242 99\n");
        ASSERT_NE(ended_guard, 0u);
        EXPECT_NE(ended.own_folder(), live->own_folder());
    }  // ends without striking its changes off
    {
        // An orderly end with nothing written down leaves no subfolder behind.
        linux_impl::FileHostJournal empty(folder);
        // Records and settles at once, so this journal closes with nothing pending and its
        // subfolder goes.
        empty.settle(empty.record(host_change::kDns, "x"));
    }

    linux_impl::FileHostJournal next(folder);
    const auto pending = next.pending();
    // next takes over only the ended journal's two changes, in the order they were recorded, and
    // not the live journal's route.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].facility, host_change::kIpv6Guard);
    EXPECT_EQ(pending[1].facility, host_change::kDialProcess);
    EXPECT_EQ(pending[1].undo, "4242 99\n");
    // The live process still holds its own change, under its own id.
    ASSERT_EQ(live->pending().size(), 1u);
    EXPECT_EQ(live->pending()[0].id, live_route);
    // Ids of different processes never clash: both write on.
    EXPECT_NE(live->record(host_change::kDns, "a"), 0u);
    EXPECT_NE(next.record(host_change::kDns, "b"), 0u);
    EXPECT_EQ(live->pending().size(), 2u);
    // next holds the two taken-over changes plus its own "b".
    EXPECT_EQ(next.pending().size(), 3u);

    // Each call settles whatever is first at that moment: the guard change, the dial process
    // change, then "b", leaving next with nothing pending.
    next.settle(next.pending()[0].id);
    next.settle(next.pending()[0].id);
    next.settle(next.pending()[0].id);
    live.reset();  // a live process that ends with changes left: the next journal takes them
    linux_impl::FileHostJournal last(folder);
    // last takes over the live journal's two changes (the route and "a") once it has closed. next
    // is still open, so none of its changes are taken.
    EXPECT_EQ(last.pending().size(), 2u);
    std::size_t subfolders = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        subfolders += e.is_directory() ? 1 : 0;
    }
    EXPECT_EQ(subfolders, 2u) << "the empty ones went: only `next` (kept, still open) and `last`";
}

// Builds a fake tree of disable_ipv6 files in which only wlan0 is already off. The nft path points
// nowhere, so the guard must fall back to the kernel switch. tmp, conf and guard are declared in
// the order they depend on each other.
class Ipv6SwitchTest : public ::testing::Test {
protected:
    Ipv6SwitchTest() {
        for (const auto& [name, value] :
             std::vector<std::pair<std::string, std::string>>{{"lo", "0"},
                                                              {"all", "0"},
                                                              {"default", "0"},
                                                              {"eth0", "0"},
                                                              {"wlan0", "1"},
                                                              {"ppp0", "0"}}) {
            testing::write_file(conf / name / "disable_ipv6", value + "\n");
        }
    }
    // Reads the first word of the file, or an empty string if the file is gone.
    std::string value(const std::string& name) const {
        std::string v;
        std::ifstream(conf / name / "disable_ipv6") >> v;
        return v;
    }

    testing::TempFolder tmp;
    fs::path conf = fs::path(tmp.path()) / "conf";
    linux_impl::LinuxIpv6Guard guard{{"/nonexistent/nft", "t", conf.string()}};
};

TEST_F(Ipv6SwitchTest, WithoutNftablesTheKernelSwitchIsTurnedAndPutBack) {
    // A plan exists only when the conf folder does.
    const auto plan = guard.plan();
    ASSERT_TRUE(plan);
    ASSERT_TRUE(guard.block(*plan));
    // block turns IPv6 off on the ordinary interfaces only. lo, ppp0 and the all and default
    // entries must stay at 0.
    EXPECT_EQ(value("eth0"), "1");
    EXPECT_EQ(value("wlan0"), "1");
    for (const char* open : {"lo", "ppp0", "all", "default"}) {
        EXPECT_EQ(value(open), "0") << open;
    }
    // An interface that went away meanwhile is no failure.
    fs::remove_all(conf / "eth0");
    EXPECT_TRUE(guard.lift(*plan));
    // lift restores each interface's earlier value, so wlan0 stays off.
    EXPECT_EQ(value("wlan0"), "1") << "it was off before the guard";
    EXPECT_EQ(value("lo"), "0");
}

TEST_F(Ipv6SwitchTest, AKernelWithoutIpv6NeedsNoGuard) {
    // The conf folder does not exist here, so plan() yields nothing.
    linux_impl::LinuxIpv6Guard none{{"/nonexistent/nft", "t", tmp.file("missing")}};
    EXPECT_FALSE(none.plan());
}

// Every path points inside the test's folder. The "none" folders are never created, so no resolver
// service is found, while "nm" exists only when network_manager is asked for.
class ResolverFileTest : public ::testing::Test {
protected:
    linux_impl::ResolverPaths paths(bool network_manager = false) const {
        linux_impl::ResolverPaths p;
        p.resolv_conf = (root / "etc/resolv.conf").string();
        p.resolved_runtime_dir = (root / "none").string();
        p.resolvconf_run_dir = (root / "none").string();
        p.network_manager_run_dir = (root / (network_manager ? "nm" : "none")).string();
        return p;
    }

    testing::TempFolder tmp;
    fs::path root = tmp.path();
    fs::path resolv = root / "etc/resolv.conf";
};

TEST_F(ResolverFileTest, TheFileIsSwappedAndComesBackExactly) {
    const std::string original = "# by hand\nsearch lan\nnameserver 192.168.1.1\noptions edns0\n";
    testing::write_file(resolv, original);
    fs::permissions(resolv, fs::perms(0640));
    fs::create_directories(root / "nm");
    // The same swap is run without and with the NetworkManager folder. Only the first line of the
    // plan differs.
    for (bool nm : {false, true}) {
        SCOPED_TRACE(nm);
        linux_impl::LinuxTunnelDns dns(paths(nm));
        const auto plan = dns.plan("ppp0");
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->rfind(nm ? "networkmanager ppp0\n" : "file ppp0\n", 0), 0u);
        ASSERT_TRUE(dns.apply(*plan, {"10.9.0.1", "10.9.0.2"}));
        const auto swapped = read_all(resolv);
        EXPECT_NE(swapped.find("nameserver 10.9.0.1\nnameserver 10.9.0.2\n"), std::string::npos);
        // The LAN server must be gone from the swapped file, not just outranked.
        EXPECT_EQ(swapped.find("192.168.1.1"), std::string::npos) << "no query to the LAN";
        // A server string with a newline, which would add a line of its own, is refused.
        EXPECT_FALSE(dns.apply(*plan, {"10.9.0.1\nnameserver 6.6.6.6"}));
        ASSERT_TRUE(dns.restore(*plan));
        // restore brings back the exact original bytes and its 0640 mode.
        EXPECT_EQ(read_all(resolv), original);
        EXPECT_EQ(mode_of(resolv), 0640u);
    }
}

TEST_F(ResolverFileTest, ALinkComesBackAsTheSameLinkAndAMissingFileAsMissing) {
    fs::create_directories(root / "etc");
    // A relative link. apply replaces it with a regular file, and restore must recreate the link
    // with the same target text.
    fs::create_symlink("../run/real-resolv.conf", resolv);
    linux_impl::LinuxTunnelDns dns(paths());
    auto plan = dns.plan("ppp0");
    ASSERT_TRUE(plan);
    ASSERT_TRUE(dns.apply(*plan, {"10.9.0.1"}));
    EXPECT_FALSE(fs::is_symlink(resolv));
    ASSERT_TRUE(dns.restore(*plan));
    ASSERT_TRUE(fs::is_symlink(resolv));
    EXPECT_EQ(fs::read_symlink(resolv), "../run/real-resolv.conf");

    // With no file before apply, restore must leave none. symlink_status also catches a dangling
    // link.
    fs::remove(resolv);
    plan = dns.plan("ppp0");
    ASSERT_TRUE(plan);
    ASSERT_TRUE(dns.apply(*plan, {"10.9.0.1"}));
    ASSERT_TRUE(dns.restore(*plan));
    EXPECT_FALSE(fs::exists(fs::symlink_status(resolv)));
}

TEST_F(ResolverFileTest, AnUnsafeInterfaceNameGetsNoPlan) {
    testing::write_file(resolv, "nameserver 192.168.1.1\n");
    linux_impl::LinuxTunnelDns dns(paths());
    // Refused names: empty, a path, a leading dash, a space, and a name longer than the 15
    // characters Linux allows for an interface.
    for (const char* name : {"", "../x", "-ppp0", "ppp0 x", "a-very-long-interface-name"}) {
        EXPECT_FALSE(dns.plan(name)) << name;
    }
}

TEST_F(ResolverFileTest, ResolvconfGetsARecordOfItsOwnThatGoesAgain) {
    testing::write_file(resolv, "nameserver 127.0.0.1\n");
    const fs::path records = root / "run/resolvconf/interface";
    fs::create_directories(records);
    const auto script = testing::write_file(
        root / "resolvconf", "#!/bin/sh\ncase \"$1\" in\n  -a) cat > \"" + records.string() +
                                 "/$2\" ;;\n  -d) rm -f \"" + records.string() +
                                 "/$2\" ;;\n  *) exit 2 ;;\nesac\n");
    fs::permissions(script, fs::perms(0700));
    auto p = paths();
    // Pointing the run dir at a folder that exists makes the DNS code go through the resolvconf
    // program.
    p.resolvconf_run_dir = (root / "run/resolvconf").string();
    p.resolvconf = script.string();
    linux_impl::LinuxTunnelDns dns(p);
    const auto plan = dns.plan("ppp0");
    ASSERT_TRUE(plan);
    ASSERT_TRUE(dns.apply(*plan, {"10.9.0.1"}));
    EXPECT_EQ(read_all(records / "tun.ppp0.qorclient"), "nameserver 10.9.0.1\n");
    // With resolvconf in use, resolv.conf itself is left alone.
    EXPECT_EQ(read_all(resolv), "nameserver 127.0.0.1\n") << "resolvconf writes the file";
    ASSERT_TRUE(dns.restore(*plan));
    EXPECT_FALSE(fs::exists(records / "tun.ppp0.qorclient"));
}

TEST(PppdUpScriptTest, HandsTheServersOverAndRunsTheSystemHooksWithoutTheirDnsStep) {
    testing::TempFolder tmp;
    const std::string hook_log = tmp.file("hook.log");
    // The hook logs its first and sixth arguments (pppd passes the interface and the ipparam
    // there) and whether USEPEERDNS reached it.
    const auto hook = testing::write_file(
        tmp.file("ip-up"),
        "#!/bin/sh\necho \"$1 $6 dns=${USEPEERDNS:-unset}\" > " + hook_log + "\n");
    fs::permissions(hook, fs::perms(0700));
    const auto script = testing::write_file(tmp.file("qor-ip-up"),
                                            linux_impl::pppd_up_script(tmp.path(), hook.string()));
    fs::permissions(script, fs::perms(0700));
    const std::string up = tmp.file("0305.up");
    // env sets the DNS1, DNS2 and USEPEERDNS variables pppd would give the script. The six
    // arguments follow, the last being the notice file.
    auto result = linux_impl::run_program({"/usr/bin/env", "USEPEERDNS=1", "DNS1=10.9.0.1",
                                           "DNS2=10.9.0.2", script.string(), "ppp0", "/dev/pts/9",
                                           "0", "10.9.0.5", "10.9.0.254", up});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exit_code, 0);
    linux_impl::UpNotice notice;
    ASSERT_TRUE(linux_impl::parse_up_notice(read_all(up), notice));
    EXPECT_EQ(notice.interface, "ppp0");
    EXPECT_EQ(notice.dns_servers, (std::vector<std::string>{"10.9.0.1", "10.9.0.2"}));
    // The hook ran with the same arguments but without USEPEERDNS, so the system hook's own DNS
    // step stays off.
    EXPECT_EQ(read_all(hook_log), "ppp0 " + up + " dns=unset\n");

    // The down script runs the system's ip-down the same way, and only for the client's links.
    const auto down_script = testing::write_file(
        tmp.file("qor-ip-down"), linux_impl::pppd_down_script(tmp.path(), hook.string()));
    fs::permissions(down_script, fs::perms(0700));
    fs::remove(hook_log);
    // Another interface, with an ipparam outside the test folder, runs no hook: hook_log is not
    // created.
    result = linux_impl::run_program({down_script.string(), "ppp1", "/dev/pts/9", "0", "10.9.0.5",
                                      "10.9.0.254", "/elsewhere/x.up"});
    ASSERT_TRUE(result);
    EXPECT_FALSE(fs::exists(hook_log));
    result = linux_impl::run_program(
        {down_script.string(), "ppp0", "/dev/pts/9", "0", "10.9.0.5", "10.9.0.254", up});
    EXPECT_EQ(read_all(hook_log), "ppp0 " + up + " dns=unset\n");
}

TEST(PppdUpScriptTest, OnlyAddressesBecomeServers) {
    struct Case {
        const char* written;
        std::vector<std::string> servers;
    };
    // The first three words are the interface and the two link addresses, and only later words
    // that are IPv4 addresses become servers. Trailing spaces add none, ";reboot" and the IPv6
    // fe80::1 are dropped, and the addresses after them are kept.
    for (const auto& c : std::vector<Case>{
             {"ppp0 10.0.0.2 10.0.0.1\n", {}},
             {"ppp0 10.0.0.2 10.0.0.1  \n", {}},
             {"ppp0 10.0.0.2 10.0.0.1 10.0.0.53\n", {"10.0.0.53"}},
             {"ppp0 10.0.0.2 10.0.0.1 ;reboot 10.0.0.54\n", {"10.0.0.54"}},
             {"ppp0 10.0.0.2 10.0.0.1 fe80::1 10.0.0.53\n", {"10.0.0.53"}},
         }) {
        linux_impl::UpNotice notice;
        ASSERT_TRUE(linux_impl::parse_up_notice(c.written, notice)) << c.written;
        EXPECT_EQ(notice.dns_servers, c.servers) << c.written;
    }
}

}  // namespace
}  // namespace qor
