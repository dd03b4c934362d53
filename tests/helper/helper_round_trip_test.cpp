// Each operation of each facility, called through the client's helper-backed implementation,
// reaches the stand-in behind the helper and its answer comes back.

#include <algorithm>

#include "helper_fixture.h"

namespace qor::helper_test {
namespace {

using HelperRoundTripTest = HelperBusTest;

// One entry through its whole life across the bus: written, read back field by field, credentials
// stored, dialled, inspected, hung up and deleted.
TEST_F(HelperRoundTripTest, DialupEntryCredentialsDialCountersAndHangUp) {
    ASSERT_EQ(dialup.PutAllEntryProps(u"line1", pptp_entry()), 0);
    RasEntry read;
    ASSERT_EQ(dialup.GetEntryProps(u"line1", read), 0);
    EXPECT_EQ(read.LocalPhoneNumber, u"10.0.0.1");
    EXPECT_EQ(read.VpnStrategy, VpnStrategy::vpnPptpOnly);
    EXPECT_EQ(read.EncryptionType, EncryptionType::encrypt128bit);
    EXPECT_TRUE(read.bRequireMsCHAP2);
    // An existing name answers AlreadyExists and a free one 0.
    EXPECT_EQ(dialup.ValidateName(u"line1"), ras_error::AlreadyExists);
    EXPECT_EQ(dialup.ValidateName(u"line2"), 0);

    ASSERT_EQ(dialup.PutDialProps(u"line1", u"bob", u"s3cret"), 0);
    DialParams params;
    ASSERT_EQ(dialup.GetDialParams(u"line1", params), 0);
    EXPECT_EQ(params.UserName, u"bob");
    EXPECT_EQ(params.Password, u"s3cret");

    // Notifications arrive asynchronously through the callback, so pump_until keeps driving the
    // loop until the last one heard is Connected.
    std::vector<DialNotification> heard;
    RasHandle handle = 0;
    ASSERT_EQ(
        dialup.ConnectEx(params, handle, [&](const DialNotification& n) { heard.push_back(n); }),
        0);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(
        pump_until([&] { return !heard.empty() && heard.back().state == RASCS_Connected; }));
    // The first state heard is OpenPort, so the whole sequence came back, not only its final
    // state.
    EXPECT_EQ(heard.front().state, RASCS_OpenPort);
    EXPECT_EQ(dialup.CurrentStatusEx(handle).state, RASCS_Connected);
    const auto listed = dialup.GetConnection();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].EntryName, u"line1");
    EXPECT_EQ(listed[0].handle, handle);
    EXPECT_TRUE(dialup.GetPerfStats(handle).has_value());
    dialup.ResetPerfStats();
    const auto projection = dialup.GetProjection(handle);
    ASSERT_TRUE(projection.has_value());
    EXPECT_EQ(projection->client_address, u"172.16.0.2");
    EXPECT_FALSE(dialup.error_text(ras_error::AuthenticationFailure).empty());

    // Counting before the hang-up makes the wait below look only at notifications after
    // DisconnectEx, not the earlier Connected.
    const std::size_t before_hang_up = heard.size();
    EXPECT_EQ(dialup.DisconnectEx(handle, 1000, true), 0);
    ASSERT_TRUE(pump_until(
        [&] { return heard.size() > before_hang_up && heard.back().state == RASCS_Disconnected; }));
    EXPECT_TRUE(dialup.GetConnection().empty());
    // Both the client's view and the helper's own dial-up list must be empty after the hang-up.
    EXPECT_TRUE(
        helper.on_helper([](HelperStandIns& h) { return h.dialup.GetConnection(); }).empty());

    // Deleting the entry makes a later read answer CannotFindPhonebookEntry.
    EXPECT_EQ(dialup.DeletePhonebook(u"line1"), 0);
    EXPECT_EQ(dialup.GetEntryProps(u"line1", read), ras_error::CannotFindPhonebookEntry);
}

TEST_F(HelperRoundTripTest, RoutesAddReadDeleteAndTheHostTables) {
    Adapter eth;
    eth.name = u"eth0";
    eth.index = 2;
    eth.addresses = {{0x0100a8c0u, 0x00ffffffu}};
    eth.gateways = {0xfe00a8c0u};
    NeighbourEntry neighbour{2, 0xfe00a8c0u, {1, 2, 3, 4, 5, 6}, NeighbourType::Dynamic};
    // Adapters and neighbours are seeded on the helper side, so the reads below show them crossing
    // the bus intact.
    helper.on_helper([&](HelperStandIns& h) {
        h.routing.adapter_list = {eth};
        h.routing.neighbours = {neighbour};
    });

    const ForwardRow row = host_route(0x0900000au, 0xfe00a8c0u);
    // add_route answers true and the helper's table then holds exactly this one row; forward_table
    // returns the same single row.
    ASSERT_TRUE(routing.add_route(row));
    EXPECT_EQ(helper.on_helper([](HelperStandIns& h) { return h.routing.rows; }),
              std::vector<ForwardRow>{row});
    const auto table = routing.forward_table();
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, std::vector<ForwardRow>{row});

    const auto adapters = routing.adapters();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].name, u"eth0");
    EXPECT_EQ(adapters[0].gateways, eth.gateways);
    // Nested fields such as the first address's mask and the neighbour's physical address survive
    // the round trip.
    EXPECT_EQ(adapters[0].addresses[0].mask, 0x00ffffffu);
    const auto neighbours = routing.neighbour_table();
    ASSERT_EQ(neighbours.size(), 1u);
    EXPECT_EQ(neighbours[0].physical_address, neighbour.physical_address);
    EXPECT_EQ(neighbours[0].type, NeighbourType::Dynamic);

    // delete_route removes the row, leaving the helper's table empty.
    ASSERT_TRUE(routing.delete_route(row));
    EXPECT_TRUE(helper.on_helper([](HelperStandIns& h) { return h.routing.rows; }).empty());
}

TEST_F(HelperRoundTripTest, DnsServersReadAndSet) {
    // The DHCP servers are seeded on the helper side while the static ones are set from the
    // client, so both reads prove each value comes back unchanged and separate.
    helper.on_helper(
        [](HelperStandIns& h) { h.dns.adapters[u"eth0"].dhcp_servers = u"192.168.0.254"; });
    EXPECT_EQ(dns.backend(), DnsBackend::InMemory);
    ASSERT_TRUE(dns.set_static_servers(u"eth0", u"10.1.1.1,10.1.1.2"));
    EXPECT_EQ(dns.static_servers(u"eth0"), text(u"10.1.1.1,10.1.1.2"));
    EXPECT_EQ(dns.dhcp_servers(u"eth0"), text(u"192.168.0.254"));
    // The helper stores exactly the comma-separated list the client sent.
    EXPECT_EQ(
        helper.on_helper([](HelperStandIns& h) { return h.dns.adapters[u"eth0"].static_servers; }),
        u"10.1.1.1,10.1.1.2");
}

// Each service call crosses the bus: start gives Running, and after stop the helper records the
// service as Stopped.
TEST_F(HelperRoundTripTest, ServicesOfThePreparationStartStopAndStatus) {
    EXPECT_TRUE(services.available());
    EXPECT_TRUE(services.exists(u"xl2tpd"));
    ASSERT_TRUE(services.start(u"xl2tpd"));
    EXPECT_EQ(services.status(u"xl2tpd"), ServiceState::Running);
    ASSERT_TRUE(services.stop(u"xl2tpd"));
    EXPECT_EQ(helper.on_helper([](HelperStandIns& h) { return h.services.known[u"xl2tpd"]; }),
              ServiceState::Stopped);
}

}  // namespace
}  // namespace qor::helper_test
