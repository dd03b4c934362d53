// A client that dialled, added a route and set DNS servers, then died by kill -9: the helper
// hangs its connection up and puts the routes and the DNS servers back as they were.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helper_fixture.h"

namespace qor::helper_test {
namespace {

using HelperCallerLeftTest = HelperBusTest;

// In the child: change the host through the helper, tell the parent its bus name, then wait to
// be killed.
[[noreturn]] void dial_and_wait(const std::string& address, int report_fd) {
    RawClient c(address);
    const bool changed =
        c.put_entry("killed", helper_bus::entry_to_fields(pptp_entry())) && c.first() == 0 &&
        c.call(helper_bus::kDialupInterface, "Dial", "sss", "killed", "bob", "pw") &&
        c.first() == 0 &&
        c.call(helper_bus::kRoutesInterface, "AddRoute", "(uuuuuuuu)", 0x0900000au, 0xffffffffu,
               0xfe00a8c0u, 2u, 0u, 0u, 0u, 0u) &&
        c.first('b') == 1 &&
        c.call(helper_bus::kDnsInterface, "SetStaticServers", "ss", "eth0", "10.8.8.8") &&
        c.first('b') == 1;
    const std::string report = changed ? c.unique_name() + "\n" : "failed\n";
    [[maybe_unused]] const auto n = ::write(report_fd, report.data(), report.size());
    for (;;) {
        ::pause();
    }
}

TEST_F(HelperCallerLeftTest, KilledClientsConnectionIsHungUpAndHostPutBack) {
    const ForwardRow default_route{0, 0, 0xfe00a8c0u, 2, 0, 0, 0, 0};
    helper.on_helper([&](HelperStandIns& h) {
        h.routing.rows = {default_route};
        h.dns.adapters[u"eth0"].static_servers = u"192.168.0.1";
    });
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        dial_and_wait(bus.address(), report[1]);
    }
    ::close(report[1]);
    std::string name;
    char c = 0;
    while (::read(report[0], &c, 1) == 1 && c != '\n') {
        name += c;
    }
    ::close(report[0]);
    ASSERT_EQ(name.rfind(":", 0), 0u) << name;
    EXPECT_EQ(helper.on_helper([](HelperStandIns& h) { return h.dialup.GetConnection().size(); }),
              1u);
    EXPECT_EQ(helper.on_helper([](HelperStandIns& h) { return h.routing.rows.size(); }), 2u);

    // Watch the child's name go, as the helper does, then make one call: the helper has dealt
    // with the departure before it answers anything sent after it.
    RawClient watcher(bus.address());
    bool gone = false;
    sd_bus_slot* slot = nullptr;
    ASSERT_GE(sd_bus_match_signal(
                  watcher.bus(), &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                  "org.freedesktop.DBus", "NameOwnerChanged",
                  [](sd_bus_message* m, void* flag, sd_bus_error*) {
                      const char* n = nullptr;
                      const char* old_owner = nullptr;
                      const char* new_owner = nullptr;
                      sd_bus_message_read(m, "sss", &n, &old_owner, &new_owner);
                      if (std::string(n) == *static_cast<std::string*>(flag) + "" &&
                          new_owner[0] == '\0') {
                          *static_cast<std::string*>(flag) = "";
                      }
                      return 0;
                  },
                  &name),
              0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (int i = 0; i < 100 && !name.empty(); ++i) {
        while (sd_bus_process(watcher.bus(), nullptr) > 0) {
        }
        if (!name.empty()) {
            sd_bus_wait(watcher.bus(), 100 * 1000);
        }
    }
    gone = name.empty();
    sd_bus_slot_unref(slot);
    ASSERT_TRUE(gone);
    ASSERT_TRUE(watcher.call("org.freedesktop.DBus.Peer", "Ping", ""));

    helper.on_helper([&](HelperStandIns& h) {
        EXPECT_TRUE(h.dialup.GetConnection().empty());
        EXPECT_EQ(h.routing.rows, std::vector<ForwardRow>{default_route});
        EXPECT_EQ(h.dns.adapters[u"eth0"].static_servers, u"192.168.0.1");
    });
}

}  // namespace
}  // namespace qor::helper_test
