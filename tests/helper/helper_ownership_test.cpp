// A connection and an entry belong to the uid that made them: another user, allowed by polkit to
// dial, can neither hang it up nor read its counters, status, address or password. The other user
// is `nobody`, calling with dbus-send, so the test needs root to switch to it.

#include <unistd.h>

#include <cstdio>

#include "helper_fixture.h"

namespace qor::helper_test {
namespace {

constexpr uid_t kNobody = 65534;

class HelperOwnershipTest : public HelperBusTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "needs root and setpriv to call as a second user";
        }
        HelperBusTest::SetUp();
        authority.allow({helper_bus::kActionConnect}, {::geteuid(), kNobody});
    }

    // dbus-send's output for a Dialup call made as nobody (it shows a refusal's own text).
    std::string as_nobody(const std::string& method_and_arguments) {
        const std::string command =
            "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups dbus-send --bus=" +
            bus.address() + " --print-reply --dest=" + helper_bus::kService + " " +
            helper_bus::kPath + " " + helper_bus::kDialupInterface + "." + method_and_arguments +
            " 2>&1";
        std::string output;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p) != nullptr) {
                output += buffer;
            }
            ::pclose(p);
        }
        return output;
    }
};

TEST_F(HelperOwnershipTest, AnotherUserCannotTouchTheConnectionOrTheEntry) {
    ASSERT_EQ(dialup.PutAllEntryProps(u"mine", pptp_entry()), 0);
    ASSERT_EQ(dialup.PutDialProps(u"mine", u"bob", u"s3cret"), 0);
    std::vector<DialNotification> heard;
    RasHandle handle = 0;
    ASSERT_EQ(dialup.ConnectEx({u"mine", u"bob", u"s3cret"}, handle,
                               [&](const DialNotification& n) { heard.push_back(n); }),
              0);
    ASSERT_TRUE(
        pump_until([&] { return !heard.empty() && heard.back().state == RASCS_Connected; }));
    const std::string h = std::to_string(handle);

    for (const std::string& call :
         {"HangUp uint32:" + h + " int32:0 boolean:false", "Counters uint32:" + h,
          "Status uint32:" + h, "Projection uint32:" + h}) {
        SCOPED_TRACE(call);
        EXPECT_NE(as_nobody(call).find("belongs to another user"), std::string::npos);
    }
    EXPECT_NE(as_nobody("ResetCounters").find("belongs to another user"), std::string::npos);
    const std::string listed = as_nobody("Connections");
    EXPECT_NE(listed.find("array ["), std::string::npos) << listed;
    EXPECT_EQ(listed.find("mine"), std::string::npos) << listed;
    EXPECT_NE(
        as_nobody("PutCredentials string:mine string:eve string:x").find("belongs to another user"),
        std::string::npos);
    const std::string credentials = as_nobody("GetCredentials string:mine");
    EXPECT_EQ(credentials.find("s3cret"), std::string::npos);
    EXPECT_NE(credentials.find("int32 623"), std::string::npos) << credentials;

    EXPECT_EQ(dialup.CurrentStatusEx(handle).state, RASCS_Connected);
    DialParams stored;
    helper.on_helper([&](HelperStandIns& s) { return s.dialup.GetDialParams(u"mine", stored); });
    EXPECT_EQ(stored.UserName, u"bob");
    EXPECT_EQ(dialup.DisconnectEx(handle, 1000, false), 0);
}

}  // namespace
}  // namespace qor::helper_test
