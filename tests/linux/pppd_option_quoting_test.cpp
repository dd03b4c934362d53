/*
 * Checks the pppd quoting helpers against hostile and borderline inputs, where each input must
 * either be refused or come back unchanged. Credentials go through pppd_secret_options and are
 * split back into words with split_pppd_words. Server names go through is_safe_host, and peer
 * names and directories go through is_safe_entry_name and is_plain_path. Each case carries its
 * expected verdict, and SCOPED_TRACE names the case that failed.
 */
#include "platform/linux/pppd/pppd_option_quoting.h"

#include <gtest/gtest.h>

#include "platform/linux/pppd/pppd_peer_file.h"
#include "pppd_words.h"

namespace qor::linux_impl {
namespace {

using testing_support::split_pppd_words;

// Hostile user names and passwords: each is either refused or comes back from pppd's reader as
// exactly itself, as the one argument of its option, with nothing added.
TEST(PppdQuotingTest, HostileCredentialsAreRefusedOrReadBackExactly) {
    // When refused is true, pppd_secret_options must return no value; otherwise its text must read
    // back as exactly four words.
    struct Case {
        const char* name;
        std::string value;
        bool refused;
    };
    // The length limit falls between 255 characters (accepted) and 256 (refused). Control
    // characters and the empty value are refused, while printable quoting hazards are accepted and
    // must round-trip.
    const Case cases[] = {
        {"carriage return", "pw\rnodetach", true},
        {"line feed adds an option", "pw\nplugin /tmp/evil.so", true},
        {"NUL", std::string("pw\0x", 4), true},
        {"tab", "a\tb", true},
        {"empty", "", true},
        {"over-long", std::string(256, 'a'), true},
        {"longest allowed", std::string(255, 'a'), false},
        {"space", "two words", false},
        {"double quote", "a\"b", false},
        {"single quote", "it's", false},
        {"backslash (domain user)", "rurevavid07\\bob", false},
        {"trailing backslash", "pw\\", false},
        {"escape-like", "\\n\\s\\101", false},
        {"hash", "#not-a-comment", false},
        {"leading dash", "-detach", false},
        {"leading at", "@/etc/shadow", false},
        {"shell metacharacters", "$(reboot);`id`|&>x", false},
        {"Chinese", "\xe7\x94\xa8\xe6\x88\xb7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const text value = from_utf8(c.value);
        // The same text serves as both user and password, so one expected vector checks both
        // arguments.
        const auto options = pppd_secret_options(value, value);
        // ASSERT inside the loop ends the whole test on the first wrong verdict, so later cases
        // are not run.
        ASSERT_EQ(c.refused, !options.has_value());
        if (!options) {
            continue;
        }
        // Exactly four words means no extra option was smuggled in and nothing was added to the
        // value.
        const std::vector<std::string> expected = {"user", c.value, "password", c.value};
        EXPECT_EQ(expected, split_pppd_words(*options));
    }
}

TEST(PppdQuotingTest, OnlyPlainAddressesAndHostNamesMayReachTheShell) {
    struct Case {
        const char* value;
        bool safe;
    };
    // The cases expect strict dotted decimal with octets 0 to 255 and no leading zeros or hex.
    // Host names must have no empty label and no dash at either end of a label. Names that merely
    // begin like numbers are still accepted as host names.
    const Case cases[] = {
        {"10.0.0.1", true},
        {"vpn1.example.com", true},
        {"a-b.c", true},
        {"255.255.255.255", true},
        {"256.1.1.1", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"10.0.0.1;reboot", false},
        {"10.0.0.1 --nolaunchpppd", false},
        {"$(id)", false},
        {"`id`", false},
        {"host|cat", false},
        {"-oProxyCommand", false},
        {"host\nname", false},
        {"\"quoted\"", false},
        {"", false},
        {"-host.example", false},
        {"host-.example", false},
        {"a..b", false},
        // Only the plain dotted form names an address: the resolver reads the others as a
        // different one (010 is octal 8, 0x0a is 10, a lone number is the whole address).
        {"0.0.0.0", true},
        {"10.0.0.0", true},
        {"010.0.0.1", false},
        {"10.0.0.01", false},
        {"00.1.2.3", false},
        {"0x0a.0.0.1", false},
        {"0XA.0.0.1", false},
        {"1.2.3.0x4", false},
        {"0xa000001", false},
        {"167772161", false},
        {"10.1", false},
        {"0x.example", true},
        {"1e100.net", true},
        {"x10.0.0.1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.safe, is_safe_host(from_utf8(c.value)));
    }
    // A 254-character name is refused even though every character is allowed.
    EXPECT_FALSE(is_safe_host(text(254, u'a')));
}

TEST(PppdQuotingTest, EntryNamesAndPaths) {
    // Letters, digits, underscore, dot and dash are accepted; a leading dot or dash, separators,
    // spaces, control characters, quotes and non-ASCII text are not.
    EXPECT_TRUE(is_safe_entry_name(u"0305973045"));
    EXPECT_TRUE(is_safe_entry_name(u"line_1.a-b"));
    for (const char16_t* bad :
         {u"", u".hidden", u"-x", u"../x", u"a/b", u"a b", u"a\nb", u"a\"b", u"\u7528"}) {
        EXPECT_FALSE(is_safe_entry_name(bad));
    }
    // 65 characters is refused, so the name limit lies below that.
    EXPECT_FALSE(is_safe_entry_name(text(65, u'a')));
    // is_plain_path requires an absolute path with no spaces and no .. component.
    EXPECT_TRUE(is_plain_path("/run/qorclient/peers"));
    EXPECT_FALSE(is_plain_path("relative/dir"));
    EXPECT_FALSE(is_plain_path("/tmp/a b"));
    EXPECT_FALSE(is_plain_path("/tmp/../etc"));
}

}  // namespace
}  // namespace qor::linux_impl
