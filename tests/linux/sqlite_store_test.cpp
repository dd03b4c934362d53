#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/sqlite_store.h"
#include "temp_folder.h"

namespace qor {
namespace {

using linux_impl::SqliteStore;

class SqliteStoreTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    std::string user_db = folder.file("cfg/qorclient/settings.db");
    std::string machine_db = folder.file("var/machine.db");
};

TEST_F(SqliteStoreTest, ValuesSurviveReopening) {
    {
        SqliteStore s(user_db, machine_db);
        s.create_key(RootKey::CurrentUser, u"Software\\roriviv");
        s.write(RootKey::CurrentUser, u"Software\\roriviv", u"lang", StoreValue{text(u"3")});
        s.create_key(RootKey::LocalMachine, u"Software\\ruvadadureve");
        s.write(RootKey::LocalMachine, u"Software\\ruvadadureve", u"on",
                StoreValue{std::uint32_t{1}});
    }
    SqliteStore s(user_db, machine_db);
    EXPECT_EQ(s.read(RootKey::CurrentUser, u"software\\roriviv", u"lang"), StoreValue{text(u"3")});
    EXPECT_EQ(s.read(RootKey::LocalMachine, u"software\\ruvadadureve", u"on"),
              StoreValue{std::uint32_t{1}});
}

TEST_F(SqliteStoreTest, UserStoreIsOwnerOnly) {
    SqliteStore s(user_db, machine_db);
    s.create_key(RootKey::CurrentUser, u"Software\\roriviv");
    struct stat st {};
    ASSERT_EQ(::stat(user_db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.file("cfg/qorclient").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(SqliteStoreTest, DefaultUserPathFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/cfg", 1);
    EXPECT_EQ(SqliteStore::default_user_path(), "/somewhere/cfg/qorclient/settings.db");
    if (old != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// The machine-wide store is written by root and read by every user's client.
TEST_F(SqliteStoreTest, MachineStoreReadsForAUserWithoutWriteAccess) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to write as one user and read as another";
    }
    {
        SqliteStore s(user_db, machine_db);
        s.create_key(RootKey::LocalMachine, u"Software\\roriviv");
        s.write(RootKey::LocalMachine, u"Software\\roriviv", u"area", StoreValue{text(u"a")});
    }
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        try {
            SqliteStore s(folder.file("nobody/settings.db"), machine_db);
            auto v = s.read(RootKey::LocalMachine, u"software\\roriviv", u"area");
            ::_exit(v == StoreValue{text(u"a")} ? 0 : 1);
        } catch (...) {
            ::_exit(3);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A writer killed in the middle of a burst must leave a store that opens and reads, holding
// every value it had committed.
TEST_F(SqliteStoreTest, WriterKilledMidBurstLeavesAReadableStore) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        SqliteStore s(user_db, machine_db);
        s.create_key(RootKey::CurrentUser, u"Software\\roriviv");
        for (std::uint32_t i = 0;; ++i) {
            s.write(RootKey::CurrentUser, u"Software\\roriviv", u"count", StoreValue{i});
            s.write(RootKey::CurrentUser, u"Software\\roriviv", u"name",
                    StoreValue{text(200, u'x') + to_text(i)});
            if (i == 50) {
                char c = 1;
                (void)!::write(ready[1], &c, 1);
            }
        }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    SqliteStore s(user_db, machine_db);
    auto count = s.read(RootKey::CurrentUser, u"Software\\roriviv", u"count");
    ASSERT_TRUE(count.has_value());
    EXPECT_GE(std::get<std::uint32_t>(*count), 50u);
    auto name = s.read(RootKey::CurrentUser, u"Software\\roriviv", u"name");
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(std::get<text>(*name).substr(0, 200), text(200, u'x'));
    // And it still takes writes.
    s.write(RootKey::CurrentUser, u"Software\\roriviv", u"count", StoreValue{std::uint32_t{0}});
}

}  // namespace
}  // namespace qor
