// The admin commands: what they store, and the clear errors for what they refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/accounts.h"
#include "backend/admin_commands.h"
#include "backend/cards.h"
#include "backend/catalogue.h"
#include "backend/settings.h"

namespace qor::backend::test {
namespace {

// Runs admin commands in-process against a database file in a folder of the test's own.
class AdminCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so concurrent test processes and
        // the tests of one process each get a separate folder and database.
        dir_ = std::filesystem::temp_directory_path() /
               ("qor-admin-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        db_ = (dir_ / "admin.db").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs "qor-backend <words> --db FILE"; returns the exit code, keeps the error text.
    int run(std::vector<std::string> words, const std::string& input = "") {
        // The database option is appended after the caller's words, so every command in a test
        // reaches the same file.
        words.push_back("--db");
        words.push_back(db_);
        // Standard output is discarded; only the exit code and the error text are checked.
        std::ostringstream out;
        // Cleared before each run so the error checks see only this command's text.
        err_.str("");
        std::istringstream in(input);
        return run_admin_command(words, in, out, err_);
    }

    std::filesystem::path dir_;
    std::string db_;
    std::ostringstream err_;
};

TEST_F(AdminCommandsTest, CommandsStoreWhatThePagesServe) {
    // Each command's stored result is then read back with the back end's own functions rather than
    // through the commands.
    ASSERT_EQ(run({"account", "add", "--user", "alice", "--password", "pw123456", "--expires",
                   "2030-01-31", "--free-test", "--max-online", "3"}),
              0)
        << err_.str();
    ASSERT_EQ(run({"card", "add", "--number", "123456789012345678", "--password", "abcdefghijkl",
                   "--days", "90"}),
              0);
    ASSERT_EQ(run({"area", "add", "--name", "中转加速", "--name-en", "Relay"}), 0);
    ASSERT_EQ(run({"line", "add", "--area", "中转加速", "--name", "上海1号", "--server",
                   "127.0.0.5", "--type", "2", "--l2tp", "1", "--info", "handout", "--dial-user",
                   "u1", "--dial-pass", "p1"}),
              0)
        << err_.str();
    ASSERT_EQ(run({"release", "set", "--version", "6.7", "--mode", "3"}), 0);
    ASSERT_EQ(run({"config", "set", "changeip", "off"}), 0);
    ASSERT_EQ(run({"config", "set", "registration", "stopped"}), 0);

    // Opened only after all commands ran, so it sees each of their writes.
    sqlite::Database db = open_database(db_);
    const auto alice = find_account(db, "alice");
    ASSERT_TRUE(alice);
    EXPECT_TRUE(alice->free_test);
    EXPECT_EQ(alice->max_online, 3);
    EXPECT_EQ(alice->expires_at, 1896048000 + 86400);  // through the end of 2030-01-31 UTC
    EXPECT_TRUE(check_password(db, "alice", "pw123456"));
    // The top-up succeeding shows that the card was stored with that number and password.
    EXPECT_EQ(top_up(db, "alice", "pw123456", "123456789012345678", "abcdefghijkl", 0),
              TopUpResult::ok);
    const auto line = find_line_by_server(db, "127.0.0.5");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->info_mode, InfoMode::handout);
    EXPECT_EQ(line->name_en, "上海1号");  // no English name given: the name itself
    EXPECT_EQ(setting(db, kLatestVersion), "6.7");
    // The word off is not stored as given: the setting reads back as "1".
    EXPECT_EQ(setting(db, kChangeIp), "1");
    EXPECT_EQ(setting(db, kRegistration), "stopped");
}

TEST_F(AdminCommandsTest, RefusesWhatWouldBreakTheReplies) {
    // Area A exists before the cases so the duplicate-area case and the line cases that name it
    // fail for their own reason, not for a missing area.
    ASSERT_EQ(run({"area", "add", "--name", "A"}), 0);
    struct Case {
        std::vector<std::string> words;
        const char* error_part;
    };
    // Each case must fail with a nonzero exit code and an error text containing its part; a case
    // that fails for another reason shows up as a missing part.
    const Case cases[] = {
        {{"account", "add", "--user", "bad_name", "--password", "x"}, "letters and digits"},
        {{"account", "add", "--user", "bob"}, "--password is required"},
        {{"account", "add", "--user", "bob", "--password", "x", "--days", "ten"}, "whole number"},
        {{"account", "add", "--user", "bob", "--password", "x", "--expires", "31.01.2030"},
         "YYYY-MM-DD"},
        {{"area", "add", "--name", "[x]"}, "must not contain"},
        {{"area", "add", "--name", "A"}, "exists already"},
        {{"area", "add", "--name", "Relay \xF0\x9F\x9A\x80"}, "GBK"},
        {{"line", "add", "--area", "B", "--name", "n", "--server", "s", "--type", "1"},
         "no area named"},
        {{"line", "add", "--area", "A", "--name", "a=b", "--server", "s", "--type", "1"},
         "must not contain"},
        {{"line", "add", "--area", "A", "--name", "n", "--server", "s", "--type", "1", "--rate",
          "1,2"},
         "commas"},
        {{"line", "add", "--area", "A", "--name", "n", "--server", "s", "--type", "2", "--info",
          "handout"},
         "dial user"},
        {{"card", "add", "--number", "12345678901234567", "--password", "abcdefghijkl"},
         "at least 18"},
        {{"card", "add", "--number", "123456789012345678", "--password", "abcdefghijk"},
         "at least 18"},
        {{"config", "set", "changeip", "maybe"}, "on or off"},
        {{"config", "set", "bypass", "1.2.3.4|5"}, "must not contain"},
        {{"config", "set", "colour", "red"}, "unknown setting"},
        {{"frobnicate", "now"}, "unknown command"},
    };
    for (const auto& c : cases) {
        // The first two words identify which case failed.
        EXPECT_NE(run(c.words), 0) << c.words[0] << " " << c.words[1];
        EXPECT_NE(err_.str().find(c.error_part), std::string::npos) << err_.str();
    }
    // Unlike the cases above, the first add of bob succeeds, so the second fails only because the
    // name is taken.
    ASSERT_EQ(run({"account", "add", "--user", "bob", "--password", "x"}), 0);
    EXPECT_NE(run({"account", "add", "--user", "bob", "--password", "y"}), 0);
    EXPECT_NE(err_.str().find("exists already"), std::string::npos);
}

TEST_F(AdminCommandsTest, LineImportIsAllOrNothing) {
    ASSERT_EQ(run({"area", "add", "--name", "A"}), 0);
    const auto file = (dir_ / "lines.tsv").string();
    // Writes through a temporary stream that is closed at the end of the statement, so the file is
    // complete before the import reads it.
    std::ofstream(file) << "# area name english server rate l2tp type\n"
                        << "A\tone\tOne\t127.0.0.1\t10%\t1\t1\n"
                        << "A\ttwo\tTwo\t127.0.0.2\t20%\t0\t2\tuser-only\tx-{user}\n"
                        << "A\tthree\tThree\t127.0.0.3\t\t0\t2\n";  // empty rate
    // The third row's empty rate makes the import fail, and the valid first row is not stored
    // either.
    EXPECT_NE(run({"line", "import", "--file", file}), 0);
    {
        sqlite::Database db = open_database(db_);
        EXPECT_FALSE(find_line_by_server(db, "127.0.0.1"));
    }
    // A new stream truncates the file, so this import sees only the two valid rows.
    std::ofstream(file) << "A\tone\tOne\t127.0.0.1\t10%\t1\t1\n"
                        << "A\ttwo\tTwo\t127.0.0.2\t20%\t0\t2\tuser-only\tx-{user}\n";
    ASSERT_EQ(run({"line", "import", "--file", file}), 0) << err_.str();
    sqlite::Database db = open_database(db_);
    // The second row's user-only field is stored as the line's info mode.
    EXPECT_EQ(find_line_by_server(db, "127.0.0.2")->info_mode, InfoMode::user_only);
}

}  // namespace
}  // namespace qor::backend::test
