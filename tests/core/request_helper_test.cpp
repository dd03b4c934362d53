/*
 * Tests strings4, a helper with three jobs: it sends HTTP GETs through an HttpServices bundle and
 * can keep the reply as its text, it edits that text with replace_text, and it reads and writes
 * string and bool values under a key of a store. The free function http_post_form is tested as
 * well. The transport is a scripted fake that records the last URL, body and options and answers
 * from its fields. The codec is Latin-1, so reply byte 0xE9 reads as é.
 */
#include <gtest/gtest.h>

#include "sim/memory_store.h"
#include "wire/request_helper.h"

namespace qor {
namespace {

// Records what it was asked and answers from a script.
struct ScriptedTransport : HttpTransport {
    // This is the reply to get; nullopt plays a failed request.
    std::optional<std::string> get_reply;
    bool post_fails = false;
    std::string post_reply;
    std::string last_url;
    std::string last_body;
    HttpOptions last_options;

    std::optional<std::string> get(const std::string& url, const HttpOptions& options) override {
        last_url = url;
        last_options = options;
        return get_reply;
    }
    std::string post_form(const std::string& url, const std::string& body,
                          const HttpOptions& options) override {
        last_url = url;
        last_body = body;
        last_options = options;
        // Lets a test make the post fail the way a transport error does, by throwing HttpError.
        if (post_fails) {
            throw HttpError("connection refused");
        }
        return post_reply;
    }
};

// Maps each byte to the code point of the same value and back, so replies decode predictably.
struct Latin1Codec : AnsiCodec {
    text decode(std::string_view bytes) const override { return from_latin1(bytes); }
    std::string encode(text_view s) const override { return to_latin1(s); }
};

class RequestHelper : public ::testing::Test {
protected:
    ScriptedTransport transport;
    Latin1Codec codec;
    HttpServices http{transport, codec};
    sim::MemoryStore store;
    // Declared after http and store, so both exist before the helper is built from them.
    strings4 helper{http, store};
};

// The second argument true stores the reply in the helper's text. The GET uses the iisuser_class
// agent, 30 s read and reply timeouts, and follows redirects; the doubled && passes through
// unchanged.
TEST_F(RequestHelper, GetUsesTheClientDefaultsAndStoresTheReply) {
    transport.get_reply = "ok\xE9";
    EXPECT_EQ(helper.http_get(u"http://h:80/p.php?viewstr=a&&viewuser=b", true), u"ok\u00E9");
    EXPECT_EQ(helper.get_text(), u"ok\u00E9");
    EXPECT_EQ(transport.last_url, "http://h:80/p.php?viewstr=a&&viewuser=b");
    EXPECT_EQ(transport.last_options.user_agent, "iisuser_class");
    EXPECT_EQ(transport.last_options.read_timeout_ms, 30000);
    EXPECT_EQ(transport.last_options.reply_deadline_ms, 30000);
    EXPECT_TRUE(transport.last_options.follow_redirects);
}

// A failed GET yields empty text. With false the old text survives; with true it is overwritten
// with the empty reply.
TEST_F(RequestHelper, FailedGetGivesEmptyAndStoresIt) {
    helper.set_text(u"old");
    transport.get_reply = std::nullopt;
    EXPECT_EQ(helper.http_get(u"http://h/p.php", false), u"");
    EXPECT_EQ(helper.get_text(), u"old");
    EXPECT_EQ(helper.http_get(u"http://h/p.php", true), u"");
    EXPECT_EQ(helper.get_text(), u"");
}

// The space and non-ASCII characters are percent-encoded from their UTF-8 bytes: 张 is E5 BC A0,
// the space is %20 and 三 is E4 B8 89.
TEST_F(RequestHelper, NonAsciiInAnAddressTravelsAsUtf8) {
    transport.get_reply = "";
    helper.http_get(u"http://h/p.php?viewuser=张 三", false);
    EXPECT_EQ(transport.last_url, "http://h/p.php?viewuser=%E5%BC%A0%20%E4%B8%89");
}

// Fields are joined with & in the given order. Reserved characters are escaped (& → %26, = → %3D,
// space → %20), non-ASCII goes as UTF-8, and unreserved characters pass as they are. The last
// argument sets both timeouts, 2000 ms here.
TEST_F(RequestHelper, PostEncodesTheFormAndUsesTheFormClientHeaders) {
    transport.post_reply = "ok";
    text reply = http_post_form(
        http, u"http://h/save.php",
        {{u"user", u"al ice"}, {u"pass", u"a&b=c"}, {u"name", u"中"}, {u"keep", u"A-z.0_9~"}},
        2000);
    EXPECT_EQ(reply, u"ok");
    EXPECT_EQ(transport.last_body, "user=al%20ice&pass=a%26b%3Dc&name=%E4%B8%AD&keep=A-z.0_9~");
    EXPECT_EQ(transport.last_options.user_agent, "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(transport.last_options.accept, "text/html, */*");
    EXPECT_EQ(transport.last_options.read_timeout_ms, 2000);
    EXPECT_EQ(transport.last_options.reply_deadline_ms, 2000);
}

TEST_F(RequestHelper, FailedPostRaises) {
    transport.post_fails = true;
    EXPECT_THROW(http_post_form(http, u"http://h/save.php", {{u"a", u"b"}}, 2000), HttpError);
}

// As the results show, the first flag stores the result in the helper's text and the second
// replaces every match rather than only the first. The third flag ignores case: "0"→"1" with the
// second flag off changes only 10 to 11.
TEST_F(RequestHelper, ReplaceText) {
    helper.set_text(u"route ADD 10.0.0.0 add");
    EXPECT_EQ(helper.replace_text(u"add", u"delete", false, true, false),
              u"route ADD 10.0.0.0 delete");
    EXPECT_EQ(helper.replace_text(u"add", u"delete", false, true, true),
              u"route delete 10.0.0.0 delete");
    EXPECT_EQ(helper.replace_text(u"0", u"1", false, false, false), u"route ADD 11.0.0.0 add");
    EXPECT_EQ(helper.get_text(), u"route ADD 10.0.0.0 add");
    helper.replace_text(u" ", u"", true, true, false);
    EXPECT_EQ(helper.get_text(), u"routeADD10.0.0.0add");
}

// A leading backslash is dropped, and the key and its parent are created under the helper's root
// only.
TEST_F(RequestHelper, OpenKeyCreatesTheKeyDirectlyBelowTheRoot) {
    helper.set_root(RootKey::CurrentUser);
    helper.open_key(u"\\Software\\ruvadadureve", true);
    EXPECT_TRUE(store.key_exists(RootKey::CurrentUser, u"Software\\ruvadadureve"));
    EXPECT_TRUE(store.key_exists(RootKey::CurrentUser, u"Software"));
    EXPECT_FALSE(store.key_exists(RootKey::LocalMachine, u"Software\\ruvadadureve"));
}

// Missing values read as an empty string or false without raising. Names compare
// case-insensitively, so SOFTWARE\RORIVIV finds Software\roriviv and AutoConn finds autoconn.
// read_string(true) also copies the value into the helper's text.
TEST_F(RequestHelper, ValuesRoundTripAndMissingOnesReadEmptyOrOff) {
    helper.open_key(u"Software\\roriviv", true);
    helper.set_value_name(u"lang");
    EXPECT_EQ(helper.read_string(false), u"");
    EXPECT_FALSE(helper.read_bool());
    EXPECT_FALSE(helper.value_exists(u"lang"));
    helper.write_string(u"2");
    helper.set_value_name(u"autoconn");
    helper.write_bool(true);

    strings4 reader(http, store);
    reader.open_key(u"SOFTWARE\\RORIVIV", false);
    reader.set_value_name(u"lang");
    EXPECT_EQ(reader.read_string(true), u"2");
    EXPECT_EQ(reader.get_text(), u"2");
    reader.set_value_name(u"autoconn");
    EXPECT_TRUE(reader.read_bool());
    EXPECT_TRUE(reader.value_exists(u"AutoConn"));
}

// An empty value name addresses the key's default value, which can be written and read back.
TEST_F(RequestHelper, EmptyNameIsTheDefaultValue) {
    helper.open_key(u"Software\\roriviv", true);
    helper.set_value_name(u"");
    EXPECT_EQ(helper.read_string(false), u"");
    helper.write_string(u"default");
    EXPECT_EQ(helper.read_string(false), u"default");
}

// Reading a value as the other type raises StoreError rather than converting it.
TEST_F(RequestHelper, WrongValueTypeRaises) {
    helper.open_key(u"Software\\roriviv", true);
    helper.set_value_name(u"flag");
    helper.write_bool(false);
    EXPECT_THROW(helper.read_string(false), StoreError);
    helper.set_value_name(u"name");
    helper.write_string(u"x");
    EXPECT_THROW(helper.read_bool(), StoreError);
}

// After a failed open, reads give empty or false results but a write raises, and nothing lands
// under the root itself.
TEST_F(RequestHelper, AKeyThatCouldNotBeOpenedIsNeverWrittenInstead) {
    helper.open_key(u"Software\\missing", false);
    helper.set_value_name(u"v");
    EXPECT_EQ(helper.read_string(false), u"");
    EXPECT_FALSE(helper.value_exists(u"v"));
    EXPECT_THROW(helper.write_string(u"x"), StoreError);
    EXPECT_FALSE(store.read(RootKey::CurrentUser, u"", u"v").has_value());
}

// Opening with create on a read-only root raises at once.
TEST_F(RequestHelper, UnwritableMachineStoreRaisesOnWrite) {
    store.set_read_only(RootKey::LocalMachine, true);
    helper.set_root(RootKey::LocalMachine);
    EXPECT_THROW(helper.open_key(u"Software\\roriviv", true), StoreError);
}

}  // namespace
}  // namespace qor
