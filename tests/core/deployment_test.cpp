/*
 * Tests the deployment settings: the compiled-in defaults, parse_deployment, and
 * deployment_from_args. parse_deployment lays an INI-style text over a base Deployment and returns
 * an empty optional with a message for any refused value. deployment_from_args picks the file from
 * a --deployment option (a separate argument or joined with '='), then the QOR_DEPLOYMENT
 * environment variable, and otherwise uses the defaults. The file tests share one temporary file
 * and clear the environment variable before and after each test, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "wire/deployment.h"

namespace qor {
namespace {

// The sizes checked here are fixed by the compiled-in values; the refusal cases further down use
// lines that break these same sizes and forms.
TEST(Deployment, DefaultsAreCompiledIn) {
    const Deployment& d = default_deployment();
    EXPECT_EQ(d.digests.w4.size(), 4u);
    EXPECT_EQ(d.digests.d3.size(), 3u);
    EXPECT_GT(d.scramble.b1, 0);
    EXPECT_EQ(d.separator_credentials.size(), 32u);
    EXPECT_EQ(d.over_limit_marker.size(), 32u);
    EXPECT_FALSE(d.discovery_host.empty());
    EXPECT_FALSE(d.account_windows_host_fallback.empty());
}

// The text holds each line form the parser has to get past: a leading UTF-8 byte order mark, '#'
// and ';' comments, a section header, spaces around key and value, CRLF endings, an unknown key, a
// line without '=', an upper-case key and a number that does not parse. All of these are skipped
// rather than refused. "B1=7" still sets scramble.b1, so key matching ignores case.
TEST(Deployment, OverridesOnlyTheKeysGiven) {
    std::string error;
    const auto d = parse_deployment(
        "\xEF\xBB\xBF# comment\r\n; also a comment\n[hosts]\n  discovery_host =  127.0.0.1:8080  "
        "\r\nunknown_key=1\nno separator line\nB1=7\nr=oops\n"
        "over_limit_marker=0123456789abcdef0123456789abcdef\n",
        default_deployment(), &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->discovery_host, u"127.0.0.1:8080");
    EXPECT_EQ(d->scramble.b1, 7);
    EXPECT_EQ(d->scramble.r, default_deployment().scramble.r);  // malformed number ignored
    EXPECT_EQ(d->over_limit_marker, u"0123456789abcdef0123456789abcdef");
    // A key the text never names keeps the base deployment's value.
    EXPECT_EQ(d->banner_host, default_deployment().banner_host);
}

// Only the four pages named in the text move; page_help is not among them and keeps the default.
TEST(Deployment, EveryPageOfTheMenusHasADefaultWebAddressAndCanBeMoved) {
    const Deployment& defaults = default_deployment();
    for (const text* page :
         {&defaults.page_card_shop, &defaults.page_customer_service, &defaults.page_self_service,
          &defaults.page_tutorial, &defaults.page_questions, &defaults.page_notice,
          &defaults.page_news}) {
        EXPECT_EQ(page->rfind(u"http://", 0), 0u) << to_utf8(*page);
    }
    const auto d = parse_deployment(
        "page_tutorial=https://help.example/t\npage_questions=https://help.example/q\n"
        "page_notice=https://help.example/n\npage_news=https://help.example/news\n",
        defaults);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->page_tutorial, u"https://help.example/t");
    EXPECT_EQ(d->page_questions, u"https://help.example/q");
    EXPECT_EQ(d->page_notice, u"https://help.example/n");
    EXPECT_EQ(d->page_news, u"https://help.example/news");
    EXPECT_EQ(d->page_help, defaults.page_help);
}

// Each line is parsed alone and must be refused with a message. The over_limit_marker cases show
// that it must be exactly 32 lower-case hexadecimal digits: 31 or 33 digits, upper case, a non-hex
// text and an empty value all fail.
TEST(Deployment, RefusesValuesTheBackEndCannotShare) {
    const char* bad[] = {
        "b2=0",
        "c4=-3",
        "h=-1",
        "w4=qor",
        "w5=Lineq",
        "w7a=tunnel1",
        "d3=61a",
        "separator_credentials=6b9650cd5ca30ec57ed4efbc2fb279d",
        "separator_user_only=6b9650cd5ca30ec57ed4efbc2fb279dg",
        "separator_user_only=6b9650cd5ca30ec57ed4efbc2fb279d0",  // identical
        "separator_user_only=7b1f0c9e2d7a4b385e9f1a2c3d4e5f61",  // differs early too
        "over_limit_marker=满",
        "over_limit_marker=ONLINE_LIMIT_EXCEEDED",
        "over_limit_marker=0123456789ABCDEF0123456789abcdef",   // upper case
        "over_limit_marker=0123456789abcdef0123456789abcde",    // 31 digits
        "over_limit_marker=0123456789abcdef0123456789abcdef0",  // 33 digits
        "over_limit_marker=",
    };
    for (const char* line : bad) {
        std::string error;
        // Passing the defaults as the base each time means a single line is judged against the
        // compiled-in values and nothing else.
        EXPECT_FALSE(parse_deployment(line, default_deployment(), &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

// Each test gets its own small deployment file that sets only banner_host, so whether the file was
// loaded shows in that one field.
class DeploymentFile : public testing::Test {
protected:
    void SetUp() override {
        // The name joins the test run's random seed with the fixture's address, which keeps
        // concurrent runs from sharing a file.
        path_ =
            std::filesystem::temp_directory_path() /
            ("qor_deployment_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".ini");
        std::ofstream(path_) << "banner_host=127.0.0.1:9000\n";
        // An inherited QOR_DEPLOYMENT would otherwise choose a file for tests that give no option.
        unsetenv("QOR_DEPLOYMENT");
    }
    void TearDown() override {
        std::filesystem::remove(path_);
        unsetenv("QOR_DEPLOYMENT");
    }
    // argv points into the strings of args. args is a by-value parameter that outlives the call,
    // so the pointers stay valid while deployment_from_args runs. No null terminator is added; the
    // count is passed explicitly.
    std::optional<Deployment> from(std::vector<std::string> args, std::string* error = nullptr) {
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        return deployment_from_args(static_cast<int>(argv.size()), argv.data(), error);
    }
    std::filesystem::path path_;
};

TEST_F(DeploymentFile, NamedByOptionOrEnvironment) {
    EXPECT_EQ(from({"prog", "--deployment", path_.string()})->banner_host, u"127.0.0.1:9000");
    EXPECT_EQ(from({"prog", "--deployment=" + path_.string()})->banner_host, u"127.0.0.1:9000");
    // With no option and no environment variable, the result is the defaults.
    EXPECT_EQ(from({"prog"})->banner_host, default_deployment().banner_host);
    // The last argument 1 overwrites any existing value; the variable is cleared again in
    // TearDown.
    setenv("QOR_DEPLOYMENT", path_.c_str(), 1);
    EXPECT_EQ(from({"prog"})->banner_host, u"127.0.0.1:9000");
}

// The three failures are a missing file, whose message names the path, an option with no value
// after it, and a directory in place of a file.
TEST_F(DeploymentFile, MissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(from({"prog", "--deployment", path_.string() + ".missing"}, &error));
    EXPECT_NE(error.find(".missing"), std::string::npos);
    EXPECT_FALSE(from({"prog", "--deployment"}, &error));
    EXPECT_FALSE(from({"prog", "--deployment", path_.parent_path().string()}, &error));
}

}  // namespace
}  // namespace qor
