// Values the pppd layer or the host would never accept from the client, sent to the helper by
// hand-written bus calls: each is refused, and nothing reaches the stand-ins behind the helper.

#include "helper_fixture.h"

namespace qor::helper_test {
namespace {

using helper_bus::kDialupInterface;
using helper_bus::kDnsInterface;
using helper_bus::kRoutesInterface;
using helper_bus::kServicesInterface;

// The fields of a valid PPTP entry as sent on the bus. Each hostile case changes one field of it,
// so a refusal can only come from that field.
helper_bus::EntryFields good_fields() {
    return helper_bus::entry_to_fields(pptp_entry());
}

struct HostileCall {
    const char* what;
    std::function<bool(RawClient&)> send;  // true when the call went through
    char answer_type;                      // 'i' a dial-up code, 'b' a yes/no
    int refused_with;                      // the code, or 0 for "no"
};

// `operator[]` replaces the key's text or adds it when absent; every other field keeps its good
// value.
helper_bus::EntryFields with_text(const char* key, const char* value) {
    auto f = good_fields();
    f.texts[key] = value;
    return f;
}

// Same as `with_text`, for a number field.
helper_bus::EntryFields with_number(const char* key, std::int32_t value) {
    auto f = good_fields();
    f.numbers[key] = value;
    return f;
}

// Every case is sent through a `RawClient` by hand, so the client's own checks in `HelperDialup`
// cannot stop a value before the helper sees it.
const HostileCall kHostileCalls[] = {
    {"entry name with a path",
     [](RawClient& c) { return c.put_entry("../../etc/ppp/peers/x", good_fields()); }, 'i',
     ras_error::InvalidName},
    {"entry name with a space", [](RawClient& c) { return c.put_entry("a b", good_fields()); }, 'i',
     ras_error::InvalidName},
    {"entry name starting with a dash",
     [](RawClient& c) { return c.put_entry("-x", good_fields()); }, 'i', ras_error::InvalidName},
    {"server that carries a shell command",
     [](RawClient& c) {
         // Only the server changes: a valid address followed by a command separator.
         return c.put_entry("e1", with_text("LocalPhoneNumber", "1.2.3.4;reboot"));
     },
     'i', ras_error::InvalidParameter},
    {"server with an octal-looking number",
     [](RawClient& c) { return c.put_entry("e1", with_text("LocalPhoneNumber", "010.0.0.1")); },
     'i', ras_error::InvalidParameter},
    {"server that starts like an option",
     [](RawClient& c) { return c.put_entry("e1", with_text("LocalPhoneNumber", "--help")); }, 'i',
     ras_error::InvalidParameter},
    {"address with a new line",
     [](RawClient& c) { return c.put_entry("e1", with_text("IPAddress", "0.0.0.0\nplugin x.so")); },
     'i', ras_error::InvalidParameter},
    {"device name with a new line",
     [](RawClient& c) { return c.put_entry("e1", with_text("DeviceName", "x\nnoauth")); }, 'i',
     ras_error::InvalidParameter},
    {"unknown entry property",
     [](RawClient& c) {
         // An extra text key added beside the good fields; the whole entry must be refused for it.
         auto f = good_fields();
         f.texts["Plugin"] = "x.so";
         return c.put_entry("e1", f);
     },
     'i', ras_error::InvalidParameter},
    {"missing entry property",
     [](RawClient& c) {
         auto f = good_fields();
         f.texts.erase("LocalPhoneNumber");
         return c.put_entry("e1", f);
     },
     'i', ras_error::InvalidParameter},
    {"flag that is not 0 or 1",
     [](RawClient& c) { return c.put_entry("e1", with_number("bRequireMsCHAP2", 2)); }, 'i',
     ras_error::InvalidParameter},
    {"strategy the editor never sets",
     [](RawClient& c) { return c.put_entry("e1", with_number("VpnStrategy", 2)); }, 'i',
     ras_error::InvalidParameter},
    {"user name with a new line",
     [](RawClient& c) {
         return c.call(kDialupInterface, "PutCredentials", "sss", "e1", "bob\nplugin x.so", "pw");
     },
     'i', ras_error::InvalidParameter},
    {"password with a new line",
     [](RawClient& c) {
         return c.call(kDialupInterface, "Dial", "sss", "e1", "bob", "pw\nnoauth");
     },
     'i', ras_error::InvalidParameter},
    {"empty password to dial with",
     [](RawClient& c) { return c.call(kDialupInterface, "Dial", "sss", "e1", "bob", ""); }, 'i',
     ras_error::InvalidParameter},
    {"user name over pppd's 255 bytes",
     [](RawClient& c) {
         // 256 bytes, one more than the 255 the case names.
         const std::string user(256, 'u');
         return c.call(kDialupInterface, "Dial", "sss", "e1", user.c_str(), "pw");
     },
     'i', ras_error::InvalidParameter},
    {"route mask with holes",
     [](RawClient& c) {
         // The mask 0x00ff00ff has a zero byte between set bits, so it is not a run of leading
         // ones.
         return c.call(kRoutesInterface, "AddRoute", "(uuuuuuuu)", 0x0000000au, 0x00ff00ffu, 0u, 2u,
                       0u, 0u, 0u, 0u);
     },
     'b', 0},
    {"route destination with bits outside its mask",
     [](RawClient& c) {
         // Destination & ~mask = 0x0500000a & 0xffff0000 = 0x05000000, which is nonzero, so the
         // destination has bits outside its mask.
         return c.call(kRoutesInterface, "AddRoute", "(uuuuuuuu)", 0x0500000au, 0x0000ffffu, 0u, 2u,
                       0u, 0u, 0u, 0u);
     },
     'b', 0},
    {"route in another routing table",
     [](RawClient& c) {
         return c.call(kRoutesInterface, "AddRoute", "(uuuuuuuu)", 0u, 0u, 0x0100000au, 2u, 0u, 0u,
                       0u, 100u);
     },
     'b', 0},
    {"DNS list with a separator that is not a comma",
     [](RawClient& c) {
         // Two addresses joined by ';' instead of ','.
         return c.call(kDnsInterface, "SetStaticServers", "ss", "eth0", "1.1.1.1;2.2.2.2");
     },
     'b', 0},
    {"DNS server that is a name",
     [](RawClient& c) {
         return c.call(kDnsInterface, "SetStaticServers", "ss", "eth0", "evil.example");
     },
     'b', 0},
    {"adapter name with a path",
     [](RawClient& c) {
         // Only the adapter name is bad; the server list is a plain address.
         return c.call(kDnsInterface, "SetStaticServers", "ss", "../eth0", "1.1.1.1");
     },
     'b', 0},
    {"service the preparation does not restart",
     [](RawClient& c) { return c.call(kServicesInterface, "Stop", "s", "ssh"); }, 'b', 0},
    {"service name that is an option",
     [](RawClient& c) { return c.call(kServicesInterface, "Start", "s", "--all"); }, 'b', 0},
};

using HelperHostileValuesTest = HelperBusTest;

TEST_F(HelperHostileValuesTest, EachIsRefusedAndReachesNothing) {
    // The credentials and dial cases need an entry the caller owns.
    ASSERT_EQ(dialup.PutAllEntryProps(u"e1", pptp_entry()), 0);
    // One raw connection sends every case; its error name and text describe the last call when
    // `send` fails.
    RawClient hostile(bus.address());
    for (const HostileCall& c : kHostileCalls) {
        SCOPED_TRACE(c.what);
        // `send` is true only when the helper replied. A refusal is an ordinary reply carrying a
        // code or false, not a bus error, so a failure here means the refusal took the wrong form.
        ASSERT_TRUE(c.send(hostile)) << hostile.error_name() << ": " << hostile.error_text();
        // Reads the reply's first value of the given type. With 'i' that is the dial-up code; with
        // 'b' it is compared with 0, so the answer must be false.
        EXPECT_EQ(hostile.first(c.answer_type), c.refused_with);
    }
    helper.on_helper([](HelperStandIns& h) {
        RasEntry e;
        EXPECT_EQ(h.dialup.GetEntryProps(u"e1", e), 0);
        // Still pptp_entry's server, so none of the refused puts to e1 overwrote it.
        EXPECT_EQ(e.LocalPhoneNumber, u"10.0.0.1");
        // The names refused at put were never stored.
        for (const char16_t* name : {u"a b", u"-x", u"../../etc/ppp/peers/x"}) {
            EXPECT_EQ(h.dialup.GetEntryProps(name, e), ras_error::CannotFindPhonebookEntry);
        }
        DialParams stored;
        h.dialup.GetDialParams(u"e1", stored);
        // Neither the refused `PutCredentials` nor the refused dials left a user name.
        EXPECT_TRUE(stored.UserName.empty());
        EXPECT_TRUE(h.dialup.GetConnection().empty());
        EXPECT_TRUE(h.routing.rows.empty());
        EXPECT_TRUE(h.dns.writes.empty());
        EXPECT_TRUE(h.services.requests.empty());
        EXPECT_EQ(h.services.known[u"ssh"], ServiceState::Running);
    });
}

// The same checks guard the client's own calls: a value the pppd layer refuses never passes
// because the sender was the client.
TEST_F(HelperHostileValuesTest, TheClientSideGetsTheSameRefusals) {
    // The server text carries a command after the address; the client gets the helper's code, not
    // a bus failure.
    EXPECT_EQ(dialup.PutAllEntryProps(u"e1", pptp_entry(u"1.2.3.4 && reboot")),
              ras_error::InvalidParameter);
    EXPECT_EQ(dialup.PutAllEntryProps(u"e 1", pptp_entry()), ras_error::InvalidName);
    // `host_route` gives an all-ones mask; it is replaced below with the mask that has holes.
    ForwardRow odd = host_route(0x0100000au, 0);
    odd.mask = 0x00ff00ffu;
    EXPECT_FALSE(routing.add_route(odd));
}

// Only routes added for this caller may go: the host's own routes stay whatever a caller asks.
TEST_F(HelperHostileValuesTest, ACallerCannotRemoveRoutesItDidNotAdd) {
    const ForwardRow default_route{0, 0, 0xfe00a8c0u, 2, 0, 0, 0, 0};
    helper.on_helper([&](HelperStandIns& h) { h.routing.rows = {default_route}; });
    // The client's own call is refused for the host's default route.
    EXPECT_FALSE(routing.delete_route(default_route));
    RawClient hostile(bus.address());
    // Unlike the value checks above, this refusal is a bus error, so `call` returns false and the
    // error name says why.
    EXPECT_FALSE(hostile.call(kRoutesInterface, "DeleteRoute", "(uuuuuuuu)", 0u, 0u, 0xfe00a8c0u,
                              2u, 0u, 0u, 0u, 0u));
    EXPECT_EQ(hostile.error_name(), helper_bus::kAccessDeniedError);
    EXPECT_EQ(helper.on_helper([](HelperStandIns& h) { return h.routing.rows; }),
              std::vector<ForwardRow>{default_route});
}

// A route the system made to the same place through the same gateway is not the caller's to
// remove because the caller added one like it.
TEST_F(HelperHostileValuesTest, ARouteLikeTheAddedOneIsNotTheCallers) {
    // Same destination and gateway as the route added below, but on interface 3 with metric 50.
    ForwardRow system_row = host_route(0x0900000au, 0xfe00a8c0u);
    system_row.interface_index = 3;
    system_row.metric = 50;
    Adapter lan;
    lan.index = 2;
    lan.addresses = {{0x0100a8c0u, 0x00ffffffu}};
    helper.on_helper([&](HelperStandIns& h) {
        h.routing.rows = {system_row};
        h.routing.adapter_list = {lan};
    });
    ForwardRow mine = host_route(0x0900000au, 0xfe00a8c0u);
    mine.interface_index = kInterfaceChosenBySystem;
    // Added with the interface left to the system; the table then holds two rows for one
    // destination.
    ASSERT_TRUE(routing.add_route(mine));
    // As the table shows it: the system chose the interface.
    mine.interface_index = 2;
    ASSERT_EQ(helper.on_helper([](HelperStandIns& h) { return h.routing.rows.size(); }), 2u);

    // Same destination and gateway as the added route, but still refused: the match must cover the
    // interface and metric too.
    EXPECT_FALSE(routing.delete_route(system_row));
    // With the interface the system chose, this matches the added row, and only that row goes.
    EXPECT_TRUE(routing.delete_route(mine));
    EXPECT_EQ(helper.on_helper([](HelperStandIns& h) { return h.routing.rows; }),
              std::vector<ForwardRow>{system_row});
}

}  // namespace
}  // namespace qor::helper_test
