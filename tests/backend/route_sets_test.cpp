// The provider's route sets: the import command, the demo set, and the page that serves them
// after the login.
#include <fstream>
#include <sstream>

#include "backend/admin_commands.h"
#include "backend/route_sets.h"
#include "backend_fixture.h"
#include "wire/digests.h"

namespace qor::backend::test {
namespace {

// The same list token the line list pages take: digests with empty settings.
std::string list_token(const std::string& user, const std::string& pass) {
    return to_utf8(login_digests(from_utf8(user), from_utf8(pass), {}).list_token);
}

// Runs the admin command in-process against the fixture's database and reads its effect back
// through the route-set page.
class RouteSetsTest : public BackendTest {
protected:
    // Runs "qor-backend route-set <words> --db FILE"; returns the exit code.
    int route_set(std::vector<std::string> words) {
        // The subcommand word goes first and the database option last, so callers pass only the
        // action and its options.
        words.insert(words.begin(), "route-set");
        words.push_back("--db");
        words.push_back(db_file());
        // Emptied before each run so out_ and err_ hold only that run's output.
        out_.str("");
        err_.str("");
        std::istringstream in;
        return run_admin_command(words, in, out_, err_);
    }
    std::string write_networks(const std::string& content) {
        // Every call uses the same pid-based name, so a later write replaces the earlier file;
        // files_ may then hold one path twice, and removing an already removed file just returns
        // false.
        const auto file = std::filesystem::temp_directory_path() /
                          ("qor-networks-" + std::to_string(::getpid()) + ".txt");
        std::ofstream(file) << content;
        files_.push_back(file);
        return file.string();
    }
    std::string db_file() const { return db_path(); }
    std::string sets_page(const std::string& user, const std::string& pass) const {
        return get("/sysadmin/useradmin/routesetqor66.php?viewstr=" + list_token(user, pass) +
                   "&&viewuser=" + user)
            .body;
    }
    // Removes the network files before the fixture's own teardown.
    void TearDown() override {
        for (const auto& f : files_) {
            std::filesystem::remove(f);
        }
        BackendTest::TearDown();
    }
    std::ostringstream out_;
    std::ostringstream err_;
    std::vector<std::filesystem::path> files_;
};

// A set is served as INI text: the bracketed name, then r1, r2, ... each as address|mask, with
// CRLF line ends.
TEST_F(RouteSetsTest, TheDemoSetIsServedOnlyToAUserInGoodStanding) {
    const std::string demo_set =
        "[演示直连]\r\nr1=192.0.2.0|255.255.255.0\r\nr2=198.51.100.0|255.255.255.0\r\n"
        "r3=203.0.113.0|255.255.255.0\r\n";
    EXPECT_EQ(sets_page("demo", "demo123"), demo_set);
    // Another account's token with viewuser=demo is refused with an empty body, as are a request
    // with no parameters and an expired account.
    EXPECT_EQ(get("/sysadmin/useradmin/routesetqor66.php?viewstr=" +
                  list_token("single", "single123") + "&&viewuser=demo")
                  .body,
              "");
    EXPECT_EQ(get("/sysadmin/useradmin/routesetqor66.php").body, "");
    EXPECT_EQ(sets_page("expired", "expired123"), "");
}

TEST_F(RouteSetsTest, ImportTakesEachNetworkFormSkipsBadLinesAndReplacesTheSet) {
    // Import accepts CIDR, an address with a dotted mask and address|mask; surrounding spaces and
    // a CR are trimmed, and a # line is skipped but still counted in line numbers.
    const auto file = write_networks(
        "# the provider's networks\n"
        "198.51.100.0/24\n"
        "  203.0.113.0 255.255.255.128  \r\n"
        "192.0.2.0|255.255.255.0\n"
        "0.0.0.0/0\n"
        "010.0.0.0/8\n"
        "10.1.0.0/8\n"
        "10.0.0.0/33\n"
        "10.0.0.0 255.0.255.0\n"
        "10.0.0.0\n");
    ASSERT_EQ(route_set({"import", "--name", "海外", "--file", file}), 0) << err_.str();
    EXPECT_NE(out_.str().find("4 networks"), std::string::npos) << out_.str();
    const std::string told = err_.str();
    for (const char* line : {"line 6: 010.0.0.0/8", "line 7: 10.1.0.0/8", "line 8: 10.0.0.0/33",
                             "line 9: 10.0.0.0 255.0.255.0", "line 10: 10.0.0.0"}) {
        EXPECT_NE(told.find(line), std::string::npos) << line << "\n" << told;
    }
    const std::string served = sets_page("demo", "demo123");
    EXPECT_NE(served.find("[海外]\r\nr1=198.51.100.0|255.255.255.0\r\n"
                          "r2=203.0.113.0|255.255.255.128\r\nr3=192.0.2.0|255.255.255.0\r\n"
                          "r4=0.0.0.0|0.0.0.0\r\n"),
              std::string::npos)
        << served;
    // The new set follows the demo set; importing again replaces its networks.
    EXPECT_LT(served.find("[演示直连]"), served.find("[海外]"));
    // Re-importing under the same name replaces the networks, so a single /25 leaves only r1 with
    // mask 255.255.255.128.
    ASSERT_EQ(route_set({"import", "--name", "海外", "--file", write_networks("192.0.2.0/25\n")}),
              0);
    EXPECT_NE(sets_page("demo", "demo123").find("[海外]\r\nr1=192.0.2.0|255.255.255.128\r\n"),
              std::string::npos);
    // Looks for r2 only after the set's header, since the demo set has its own r2.
    EXPECT_EQ(sets_page("demo", "demo123").find("r2=", sets_page("demo", "demo123").find("[海外]")),
              std::string::npos);

    ASSERT_EQ(route_set({"remove", "--name", "海外"}), 0);
    EXPECT_EQ(sets_page("demo", "demo123").find("[海外]"), std::string::npos);
    // Removing a name that no longer exists fails with a non-zero exit code.
    EXPECT_NE(route_set({"remove", "--name", "海外"}), 0);
}

TEST_F(RouteSetsTest, ImportKeepsTheFirst2000NetworksAndRefusesUnusableNames) {
    std::string networks;
    for (int i = 0; i < 2500; ++i) {
        networks += "10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".0/24\n";
    }
    ASSERT_EQ(route_set({"import", "--name", "big", "--file", write_networks(networks)}), 0);
    EXPECT_NE(out_.str().find("2000 networks"), std::string::npos);
    EXPECT_NE(err_.str().find("line 2001: 10.7.208.0/24 (more than 2000 networks)"),
              std::string::npos);
    const std::string served = sets_page("demo", "demo123");
    EXPECT_NE(served.find("r2000=10.7.207.0|255.255.255.0\r\n"), std::string::npos);
    EXPECT_EQ(served.find("r2001="), std::string::npos);

    const auto file = write_networks("192.0.2.0/24\n");
    // Exit code 2 for an empty name, the name 全局加速, and names holding ']' or a newline, which a
    // bracketed INI header could not hold.
    for (const char* name : {"", "全局加速", "a]b", "a\nb"}) {
        EXPECT_EQ(route_set({"import", "--name", name, "--file", file}), 2) << name;
    }
}

}  // namespace
}  // namespace qor::backend::test
