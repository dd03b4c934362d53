// Input no client sends: each page keeps to its failure reply, and the server keeps serving.
#include "backend_fixture.h"

namespace qor::backend::test {
namespace {

using MalformedInputTest = BackendTest;

// Each page keeps its own failure reply with status 200: the check pages answer "error", the two
// save pages "1" and the user_self_new_save page "0", for over-long fields, a byte that is not
// valid UTF-8 and a space in a user name.
TEST_F(MalformedInputTest, OversizedOrBrokenFormsGetThePageFailureReply) {
    const std::string huge(300, 'x');
    struct Case {
        const char* page;
        httplib::Params form;
        const char* expected;
    };
    const Case cases[] = {
        {"usercheckqor66", {{"UserID", "demo"}, {"Upassword", huge}}, "error"},
        {"datecheckqor66", {{"UserID", huge}, {"Upassword", "demo123"}}, "error"},
        {"ipcheckqor66", {{"serverip", huge}, {"username", "demo"}}, "error"},
        {"statuscheckqor66", {{"uniqueid", huge}, {"username", "demo"}}, "error"},
        {"reckon_new_saveqor66", {{"UserID", "demo"}, {"Upassword", huge}}, "1"},
        {"mypass_saveqor66", {{"UserID", "demo\xff"}, {"Upassword", "demo123"}}, "1"},
        {"user_self_new_saveqor66", {{"UserID", "a b"}}, "0"},
    };
    for (const auto& c : cases) {
        const Reply r = post(page(c.page), c.form);
        EXPECT_EQ(r.status, 200) << c.page;
        EXPECT_EQ(r.body, c.expected) << c.page;
    }
}

// A body of over 64 KiB is beyond the server's body cap and gets 413 rather than reaching the
// page's handler.
TEST_F(MalformedInputTest, BodiesBeyondTheCapAreRefusedWithoutAnError500) {
    auto cli = client();
    const std::string body = "UserID=demo&Upassword=" + std::string(64 * 1024, 'a');
    const auto r =
        cli.Post(page("usercheckqor66").c_str(), body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    // Raw garbage in a form body and stray percent signs are only fields that do not match.
    const auto garbage = cli.Post(page("usercheckqor66").c_str(), "%%%&&==&UserID=%zz",
                                  "application/x-www-form-urlencoded");
    // Unparsable form text still yields a reply; the page simply finds no valid user and password.
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->status, 200);
    EXPECT_EQ(garbage->body, "error");
    // A correct request after the refused ones still gets 200, so the server goes on serving.
    EXPECT_EQ(post(page("usercheckqor66"), {{"UserID", "demo"}, {"Upassword", "demo123"}}).status,
              200);
}

}  // namespace
}  // namespace qor::backend::test
