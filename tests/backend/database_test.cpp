// The back end's database connection over the shared SQLite layer: what it turns on, and that a
// change lands whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "backend/database.h"
#include "backend/schema.h"
#include "backend/settings.h"
#include "shared/spawned_program.h"

namespace qor::backend::test {
namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("qor-database-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static std::string pragma(sqlite::Database& db, const char* name) {
        auto st = db.prepare(std::string("PRAGMA ") + name);
        return st.step() ? st.text(0) : std::string();
    }
    static std::int64_t rows(sqlite::Database& db) {
        auto st = db.prepare("SELECT COUNT(*) FROM child");
        st.step();
        return st.integer(0);
    }

    std::string path() const { return (dir_ / "backend.db").string(); }

    std::filesystem::path dir_;
};

TEST_F(DatabaseTest, CreatesTheFileInWalModeWithForeignKeysEnforced) {
    sqlite::Database db = open_database(path());
    EXPECT_TRUE(std::filesystem::exists(path()));
    EXPECT_EQ(pragma(db, "journal_mode"), "wal");
    EXPECT_EQ(pragma(db, "foreign_keys"), "1");
    db.exec(
        "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
        "CREATE TABLE child(parent_id INTEGER NOT NULL REFERENCES parent(id))");
    auto orphan = db.prepare("INSERT INTO child(parent_id) VALUES(?1)");
    orphan.bind(1, std::int64_t{7});
    EXPECT_THROW(orphan.run(), sqlite::Error);
    EXPECT_EQ(rows(db), 0);
}

TEST_F(DatabaseTest, ATransactionLandsOnlyWhenCommitted) {
    sqlite::Database db = open_database(path());
    db.exec("CREATE TABLE child(value TEXT)");
    for (const bool commit : {false, true}) {
        sqlite::Transaction tx(db);
        db.prepare("INSERT INTO child(value) VALUES(?1)").bind(1, "a").run();
        db.prepare("INSERT INTO child(value) VALUES(?1)").bind(1, "b").run();
        if (commit) {
            tx.commit();
        }
    }
    // A second connection sees the committed pair and nothing of the abandoned one.
    sqlite::Database other = open_database(path());
    EXPECT_EQ(rows(other), 2);
}

TEST_F(DatabaseTest, AMissingFolderIsAClearError) {
    try {
        open_database((dir_ / "missing" / "backend.db").string());
        FAIL() << "opened a database in a folder that does not exist";
    } catch (const sqlite::Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing/backend.db"), std::string::npos) << e.what();
    }
}

// The server holds several connections while an administrator's command writes from another
// process: when that command took itself for the last user, it reset the write-ahead log under
// the server, which from then on read an old state.
TEST_F(DatabaseTest, AChangeFromAnotherProcessReachesEveryOpenConnection) {
    sqlite::Database first = open_database(path());
    create_schema(first);
    sqlite::Database second = open_database(path());
    for (const char* days : {"9", "4"}) {
        const int status = qor::test::wait_for_exit(
            qor::test::spawn_program(QOR_BINARY_DIR "/backend/qor-backend",
                                     {"config", "set", "trial-days", days, "--db", path()},
                                     {dir_ / "admin.log"}),
            std::chrono::seconds(30));
        ASSERT_EQ(0, status) << days;
        for (sqlite::Database* db : {&first, &second}) {
            EXPECT_EQ(days, setting(*db, kTrialDays)) << days;
        }
    }
}

}  // namespace
}  // namespace qor::backend::test
