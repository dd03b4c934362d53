// Real ICMP echoes, inside a network namespace the test makes: loopback answers, a veth link
// swallows requests (no reply at the time-out), an unreachable route fails at once. Once as root
// through the raw socket, once as `nobody` through a datagram socket that the namespace's
// net.ipv4.ping_group_range admits.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <map>
#include <memory>
#include <string>

#include "network_namespace.h"
#include "platform/linux/icmp_echo_socket.h"
#include "platform/linux/program_runner.h"
#include "platform/linux/realtime_event_loop.h"

namespace qor {
namespace {

using linux_impl::IcmpEchoSocket;
using linux_impl::IcmpSocketKind;
using linux_impl::RealtimeEventLoop;

// A namespace with loopback up, a link where 10.77.0.0/24 swallows every request, and an
// unreachable route for 10.78.0.0/16.
class EchoNamespace {
public:
    EchoNamespace() {
        if (!ns.problem().empty()) {
            problem = ns.problem();
            return;
        }
        // 10.77.0.0/24 goes through a veth pair to a neighbour that does not exist: frames
        // leave and nobody answers.
        if (!ns.ip({"link", "set", "lo", "up"}) ||
            !ns.ip({"link", "add", "swallow0", "type", "veth", "peer", "name", "swallow1"}) ||
            !ns.ip({"addr", "add", "10.76.0.1/24", "dev", "swallow0"}) ||
            !ns.ip({"link", "set", "swallow0", "up"}) ||
            !ns.ip({"link", "set", "swallow1", "up"}) ||
            !ns.ip({"neigh", "add", "10.76.0.2", "lladdr", "02:00:00:00:00:02", "dev", "swallow0",
                    "nud", "permanent"}) ||
            !ns.ip({"route", "add", "10.77.0.0/24", "via", "10.76.0.2"}) ||
            !ns.ip({"route", "add", "unreachable", "10.78.0.0/16"})) {
            problem = "cannot set up the namespace's links";
        }
    }
    // Admits every group to unprivileged ICMP sockets inside the namespace.
    bool open_ping_groups() {
        auto r = linux_impl::run_program({"ip", "netns", "exec", ns.name(), "sysctl", "-qw",
                                          "net.ipv4.ping_group_range=0 2147483647"});
        return r && r->exit_code == 0;
    }
    testing::ScopedNetworkNamespace ns;
    std::string problem;
};

// Sends one echo per host, all at once, and waits for every result.
std::map<std::string, EchoResult> echo_all(RealtimeEventLoop& loop, IcmpEcho& icmp,
                                           const std::vector<std::string>& hosts, int timeout_ms) {
    std::map<std::string, EchoResult> results;
    for (const auto& host : hosts) {
        icmp.echo({host, 56, 64, timeout_ms},
                  [&results, host](EchoResult r) { results.emplace(host, r); });
    }
    const auto start = loop.tick_count();
    loop.run_until(
        [&] { return results.size() == hosts.size() || loop.tick_count() - start > 30000; });
    return results;
}

// 40 requests in flight at once: loopback addresses that answer between hosts that never do.
void expect_forty_in_flight_matched(RealtimeEventLoop& loop, IcmpEcho& icmp) {
    std::vector<std::string> hosts;
    for (int i = 1; i <= 20; ++i) {
        hosts.push_back("127.0.0." + std::to_string(i));
        hosts.push_back("10.77.0." + std::to_string(100 + i));
    }
    const auto results = echo_all(loop, icmp, hosts, 1500);
    ASSERT_EQ(results.size(), hosts.size());
    for (const auto& [host, result] : results) {
        if (host.rfind("127.", 0) == 0) {
            EXPECT_EQ(result.outcome, EchoOutcome::Reply) << host;
            EXPECT_LT(result.rtt_ms, 500U) << host;
        } else {
            EXPECT_EQ(result.outcome, EchoOutcome::NoReply) << host;
            // The time-out is the one set, not a moment sooner and not much later.
            EXPECT_GE(result.rtt_ms, 1500U) << host;
            EXPECT_LT(result.rtt_ms, 2500U) << host;
        }
    }
}

TEST(IcmpEchoSocket, RawSocketAsRootAnswersLoopbackTimesOutSilentHostsAndFailsUnreachable) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the raw socket needs root";
    }
    EchoNamespace world;
    if (!world.problem.empty()) {
        GTEST_SKIP() << world.problem;
    }
    RealtimeEventLoop loop;
    auto icmp = world.ns.inside(
        [&] { return std::make_unique<IcmpEchoSocket>(loop, IcmpSocketKind::Raw); });
    ASSERT_TRUE(icmp);
    ASSERT_EQ(icmp->opened_kind(), IcmpSocketKind::Raw) << icmp->unavailable_reason();
    EXPECT_EQ(icmp->unavailable_reason(), "");

    expect_forty_in_flight_matched(loop, *icmp);

    // An unreachable route refuses at once: no reply, long before the time-out. A name that
    // does not resolve sends nothing.
    const auto results = echo_all(loop, *icmp, {"10.78.1.1", "no-such-host.invalid"}, 4000);
    EXPECT_EQ(results.at("10.78.1.1").outcome, EchoOutcome::NoReply);
    EXPECT_LT(results.at("10.78.1.1").rtt_ms, 1000U);
    EXPECT_EQ(results.at("no-such-host.invalid").outcome, EchoOutcome::Failed);
}

TEST(IcmpEchoSocket, DatagramSocketAsRootMatchesFortyInFlight) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "setting the namespace's group range needs root";
    }
    EchoNamespace world;
    if (!world.problem.empty() || !world.open_ping_groups()) {
        GTEST_SKIP() << "no namespace with open ping groups: " << world.problem;
    }
    RealtimeEventLoop loop;
    auto icmp = world.ns.inside(
        [&] { return std::make_unique<IcmpEchoSocket>(loop, IcmpSocketKind::Datagram); });
    ASSERT_TRUE(icmp);
    ASSERT_EQ(icmp->opened_kind(), IcmpSocketKind::Datagram) << icmp->unavailable_reason();
    expect_forty_in_flight_matched(loop, *icmp);
}

// Runs `body` in a child process that has entered the namespace and dropped to `nobody`;
// returns the child's exit code (0: the body held).
int as_nobody_in(const EchoNamespace& world, int (*body)()) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        return 100;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::string path = "/run/netns/" + world.ns.name();
    const pid_t child = fork();
    if (child == 0) {
        const int target = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (target < 0 || setns(target, CLONE_NEWNET) != 0) {
            _exit(101);
        }
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0) {
            _exit(102);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

int nobody_echoes_loopback() {
    RealtimeEventLoop loop;
    IcmpEchoSocket icmp(loop);
    if (icmp.opened_kind() != IcmpSocketKind::Datagram) {
        return 10;
    }
    const auto results = echo_all(loop, icmp, {"127.0.0.1", "10.77.0.9"}, 1000);
    if (results.size() != 2) {
        return 11;
    }
    if (results.at("127.0.0.1").outcome != EchoOutcome::Reply ||
        results.at("127.0.0.1").rtt_ms >= 500) {
        return 12;
    }
    if (results.at("10.77.0.9").outcome != EchoOutcome::NoReply ||
        results.at("10.77.0.9").rtt_ms < 1000) {
        return 13;
    }
    return 0;
}

int nobody_is_told_why_not() {
    RealtimeEventLoop loop;
    IcmpEchoSocket icmp(loop);
    if (icmp.opened_kind() != IcmpSocketKind::Automatic) {
        return 20;
    }
    if (icmp.unavailable_reason().find("ping_group_range") == std::string::npos) {
        return 21;
    }
    bool failed = false;
    icmp.echo({"127.0.0.1", 56, 64, 1000},
              [&](EchoResult r) { failed = r.outcome == EchoOutcome::Failed; });
    loop.run_until([&] { return failed || loop.tick_count() > 5000; });
    return failed ? 0 : 22;
}

TEST(IcmpEchoSocket, NormalUserEchoesThroughTheDatagramSocketWhereTheGroupRangeAdmitsIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making the namespace and dropping to nobody need root";
    }
    EchoNamespace world;
    if (!world.problem.empty() || !world.open_ping_groups()) {
        GTEST_SKIP() << "no namespace with open ping groups: " << world.problem;
    }
    EXPECT_EQ(as_nobody_in(world, nobody_echoes_loopback), 0);
}

TEST(IcmpEchoSocket, NormalUserWithoutAnyIcmpSocketGetsTheReasonAndFailedEchoes) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making the namespace and dropping to nobody need root";
    }
    EchoNamespace world;
    if (!world.problem.empty()) {
        GTEST_SKIP() << world.problem;
    }
    // A fresh namespace's group range admits nobody ("1 0").
    EXPECT_EQ(as_nobody_in(world, nobody_is_told_why_not), 0);
}

}  // namespace
}  // namespace qor
