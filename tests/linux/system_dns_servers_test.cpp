/*
 * Tests SystemDnsServers against fake resolvconf and busctl shell scripts placed in a temporary
 * folder. Which facilities exist decides the backend: resolvconf keeps each adapter's static
 * servers as record files, and systemd-resolved is queried and set through busctl calls. The
 * busctl fake logs its arguments, so the tests can check the exact bus call. The tests also check
 * that malformed adapter names or server lists are refused before any script runs, and that with
 * neither facility present every call fails.
 */
#include "platform/linux/system_dns_servers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "file_tree.h"
#include "temp_folder.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// Stand-ins for resolvconf and busctl: shell scripts that keep records in the temporary folder
// and log every argument line by line.
class SystemDnsServersTest : public ::testing::Test {
protected:
    // The resolvconf fake stores stdin as records/<name> on -a, deletes that file on -d, and exits
    // 2 otherwise. The busctl fake overwrites its log on each call and answers get-property with a
    // fixed reply.
    SystemDnsServersTest() {
        fs::create_directories(root / "records");
        script("resolvconf",
               "case \"$1\" in\n"
               "  -a) cat > \"" +
                   (root / "records").string() +
                   "/$2\" ;;\n"
                   "  -d) rm -f \"" +
                   (root / "records").string() +
                   "/$2\" ;;\n"
                   "  *) exit 2 ;;\n"
                   "esac\n");
        script("busctl",
               "for a in \"$@\"; do echo \"$a\"; done > \"" + (root / "busctl.log").string() +
                   "\"\n"
                   "[ \"$1\" = get-property ] && echo 'a(iay) 2 2 4 10 0 0 1 10 16 0 0 0 0 0 0 0 "
                   "0 0 0 0 0 0 0 0 1'\n"
                   "exit 0\n");
    }
    void script(const std::string& name, const std::string& body) {
        auto path = testing::write_file(root / name, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
    }
    // A facility that is turned off points at root/absent, which is never created, so it counts as
    // missing.
    linux_impl::DnsFacilities facilities(bool resolved, bool resolvconf) {
        linux_impl::DnsFacilities f;
        f.resolved_runtime_dir = resolved ? root.string() : (root / "absent").string();
        f.busctl = (root / "busctl").string();
        f.resolvconf = resolvconf ? (root / "resolvconf").string() : (root / "absent").string();
        f.resolvconf_records = (root / "records").string();
        f.networkd_leases = (root / "leases").string();
        return f;
    }
    std::string read(const std::string& rel) {
        std::ifstream in(root / rel);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testing::TempFolder temp;
    fs::path root{temp.path()};
};

TEST_F(SystemDnsServersTest, ResolvconfRecordsHoldTheStaticServers) {
    linux_impl::SystemDnsServers dns(facilities(false, true));
    ASSERT_EQ(dns.backend(), DnsBackend::Resolvconf);
    EXPECT_EQ(dns.static_servers(u"eth0"), text());

    EXPECT_TRUE(dns.set_static_servers(u"eth0", u"8.8.8.8,8.8.4.4"));
    EXPECT_EQ(read("records/eth0.inet"), "nameserver 8.8.8.8\nnameserver 8.8.4.4\n");
    EXPECT_EQ(dns.static_servers(u"eth0"), text(u"8.8.8.8,8.8.4.4"));

    // DHCP servers come from the adapter's dhclient record; the domain line is ignored.
    testing::write_file(root / "records/eth0.dhclient", "domain example\nnameserver 192.168.1.1\n");
    EXPECT_EQ(dns.dhcp_servers(u"eth0"), text(u"192.168.1.1"));

    EXPECT_TRUE(dns.set_static_servers(u"eth0", u""));
    EXPECT_FALSE(fs::exists(root / "records/eth0.inet"));
}

// "averyveryverylongname" has 21 characters, more than a Linux interface name may hold (15). An
// empty records folder at the end shows that resolvconf never ran.
TEST_F(SystemDnsServersTest, NamesAndServersThatAreNotPlainAreRefusedBeforeAnythingRuns) {
    linux_impl::SystemDnsServers dns(facilities(false, true));
    for (text adapter : {u"../x", u"-d", u"eth0 x", u"", u"averyveryverylongname"}) {
        EXPECT_FALSE(dns.set_static_servers(adapter, u"8.8.8.8")) << to_utf8(adapter);
        EXPECT_FALSE(dns.static_servers(adapter)) << to_utf8(adapter);
    }
    for (text servers : {u"8.8.8.8\nsearch evil", u"8.8.8.8,x", u"999.1.1.1"}) {
        EXPECT_FALSE(dns.set_static_servers(u"eth0", servers)) << to_utf8(servers);
    }
    EXPECT_TRUE(fs::is_empty(root / "records"));
}

TEST_F(SystemDnsServersTest, ResolvedPerLinkServersAreReadAndSetOverTheBus) {
    linux_impl::SystemDnsServers dns(facilities(true, true));
    ASSERT_EQ(dns.backend(), DnsBackend::SystemdResolved);
    // Only the IPv4 server of the link's two is listed.
    EXPECT_EQ(dns.static_servers(u"lo"), text(u"10.0.0.1"));
    EXPECT_NE(read("busctl.log").find("/org/freedesktop/resolve1/link/_31\n"), std::string::npos);

    EXPECT_TRUE(dns.set_static_servers(u"lo", u"8.8.8.8,8.8.4.4"));
    // The expected arguments are link index 1 and a count of 2, then each server as family 2
    // (IPv4), length 4 and its four bytes.
    EXPECT_EQ(read("busctl.log"),
              "call\norg.freedesktop.resolve1\n/org/freedesktop/resolve1\n"
              "org.freedesktop.resolve1.Manager\nSetLinkDNS\nia(iay)\n1\n2\n"
              "2\n4\n8\n8\n8\n8\n2\n4\n8\n8\n4\n4\n");
    EXPECT_TRUE(dns.set_static_servers(u"lo", u""));
    // Clearing the list sends the same call with a count of 0.
    EXPECT_NE(read("busctl.log").find("ia(iay)\n1\n0\n"), std::string::npos);

    // networkd lease files are named by interface index, and lo is index 1. The space-separated
    // DNS entries come back joined by commas.
    testing::write_file(root / "leases/1", "ADDRESS=192.168.1.20\nDNS=192.168.1.1 192.168.1.2\n");
    EXPECT_EQ(dns.dhcp_servers(u"lo"), text(u"192.168.1.1,192.168.1.2"));
}

// With backend None, every query returns empty and every set returns false.
TEST_F(SystemDnsServersTest, WithoutEitherFacilityEverythingFailsQuietly) {
    linux_impl::SystemDnsServers dns(facilities(false, false));
    EXPECT_EQ(dns.backend(), DnsBackend::None);
    EXPECT_FALSE(dns.static_servers(u"eth0"));
    EXPECT_FALSE(dns.dhcp_servers(u"eth0"));
    EXPECT_FALSE(dns.set_static_servers(u"eth0", u"8.8.8.8"));
}

}  // namespace
}  // namespace qor
