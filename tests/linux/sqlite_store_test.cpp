#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/linux/sqlite/sqlite_database.h"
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
// every value it had committed, and each transaction whole or not at all: a key is created with
// its parents in one transaction, so a chain is there entire or missing entire.
TEST_F(SqliteStoreTest, WriterKilledMidBurstLeavesWholeTransactions) {
    const auto chain = [](std::uint32_t i) {
        const text top = u"Software\\burst\\" + to_text(i);
        return std::vector<text>{top, top + u"\\a", top + u"\\a\\b", top + u"\\a\\b\\c"};
    };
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
            s.create_key(RootKey::CurrentUser, chain(i).back());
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
    EXPECT_FALSE(s.take_damage_notice());
    auto count = s.read(RootKey::CurrentUser, u"Software\\roriviv", u"count");
    ASSERT_TRUE(count.has_value());
    const std::uint32_t last = std::get<std::uint32_t>(*count);
    EXPECT_GE(last, 50u);
    auto name = s.read(RootKey::CurrentUser, u"Software\\roriviv", u"name");
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(std::get<text>(*name).substr(0, 200), text(200, u'x'));
    // Chains were committed in order: all of them up to some point, none after it, and each
    // one whole.
    std::uint32_t whole = 0;
    for (std::uint32_t i = 0; i <= last + 2; ++i) {
        SCOPED_TRACE(i);
        const auto levels = chain(i);
        const std::size_t present =
            std::count_if(levels.begin(), levels.end(),
                          [&](const text& key) { return s.key_exists(RootKey::CurrentUser, key); });
        EXPECT_TRUE(present == 0 || present == levels.size()) << present << " of the chain";
        if (present == levels.size()) {
            EXPECT_EQ(whole, i) << "a chain after a missing one";
            ++whole;
        }
    }
    EXPECT_GE(whole, 51u);
    // And it still takes writes.
    s.write(RootKey::CurrentUser, u"Software\\roriviv", u"count", StoreValue{std::uint32_t{0}});
}

// Clients started together on a profile that has no store yet all create it at once: none may
// fail half-way or lose what it wrote.
TEST_F(SqliteStoreTest, ClientsStartingTogetherOnAFreshStoreAllKeepTheirValues) {
    constexpr int kClients = 4;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kClients; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            char c = 0;
            (void)!::read(go[0], &c, 1);  // returns once the parent lets every child go
            try {
                SqliteStore s(user_db, machine_db);
                s.create_key(RootKey::LocalMachine, u"Software\ruvadadureve");
                s.create_key(RootKey::CurrentUser, u"Software\roriviv");
                s.write(RootKey::CurrentUser, u"Software\roriviv", u"c" + to_text(i),
                        StoreValue{static_cast<std::uint32_t>(i)});
            } catch (const StoreError& e) {
                std::fprintf(stderr, "%s\n", e.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    SqliteStore s(user_db, machine_db);
    EXPECT_FALSE(s.take_damage_notice());
    EXPECT_TRUE(s.key_exists(RootKey::LocalMachine, u"Software\ruvadadureve"));
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(s.read(RootKey::CurrentUser, u"Software\roriviv", u"c" + to_text(i)),
                  StoreValue{static_cast<std::uint32_t>(i)})
            << i;
    }
}

std::string pragma_of(sqlite::Database& db, const char* pragma) {
    sqlite::Statement q = db.prepare(std::string("PRAGMA ") + pragma);
    return q.step() ? q.text(0) : std::string();
}

// A new file is switched to WAL without syncing its empty header; the durability a caller has
// (SQLite's default, FULL) must come back for everything written after the switch, and the
// mode must stay with the file.
TEST_F(SqliteStoreTest, WritableDatabaseKeepsWalAndDurabilityNewOrNot) {
    const std::string path = folder.file("db.sqlite");
    for (const char* state : {"new", "existing"}) {
        SCOPED_TRACE(state);
        sqlite::Database db = sqlite::Database::open_writable(path, 0600);
        EXPECT_EQ(pragma_of(db, "journal_mode"), "wal");
        EXPECT_EQ(pragma_of(db, "synchronous"), "2");
        db.exec("CREATE TABLE IF NOT EXISTS t(x)");
    }
    auto reopened = sqlite::Database::open_existing(path);
    ASSERT_TRUE(reopened.has_value());
    EXPECT_EQ(pragma_of(*reopened, "journal_mode"), "wal");
}

// What a crash, a full disk, a broken copy or a planted link can leave at the store's place.
struct StoreDamage {
    const char* name;
    std::function<void(const std::string& db, const std::string& elsewhere)> damage;
};

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> damaged_copies(const std::string& db) {
    const auto folder = std::filesystem::path(db).parent_path();
    const std::string prefix = std::filesystem::path(db).filename().string() + ".damaged-";
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) {
            out.push_back(e.path().string());
        }
    }
    return out;
}

const StoreDamage store_damage[] = {
    {"truncated", [](const std::string& db,
                     const std::string&) { ASSERT_EQ(::truncate(db.c_str(), 3 * 4096), 0); }},
    {"cut mid-page", [](const std::string& db,
                        const std::string&) { ASSERT_EQ(::truncate(db.c_str(), 4096 + 1000), 0); }},
    {"malformed page",
     [](const std::string& db, const std::string&) {
         std::string bytes = read_whole(db);
         ASSERT_GT(bytes.size(), 3u * 4096);
         std::fill(bytes.begin() + 4096, bytes.begin() + 2 * 4096, '\x5a');
         write_file(db, bytes);
     }},
    {"random bytes",
     [](const std::string& db, const std::string&) {
         std::string noise(20000, '\0');
         for (std::size_t i = 0; i < noise.size(); ++i) {
             noise[i] = static_cast<char>((i * 2654435761u) >> 13);
         }
         write_file(db, noise);
     }},
    {"text file", [](const std::string& db, const std::string&) { write_file(db, "lang=3\n"); }},
    {"link to a store elsewhere",
     [](const std::string& db, const std::string& elsewhere) {
         std::filesystem::copy_file(db, elsewhere);
         ::unlink(db.c_str());
         ASSERT_EQ(::symlink(elsewhere.c_str(), db.c_str()), 0);
     }},
};

// A damaged store never stops the client: it is moved aside as found, the store starts empty
// and says so exactly once, and the fresh file keeps what is written to it.
TEST_F(SqliteStoreTest, DamagedStoreIsMovedAsideAndStartsAfresh) {
    for (const auto& c : store_damage) {
        SCOPED_TRACE(c.name);
        testing::TempFolder run;
        const std::string db = run.file("cfg/qorclient/settings.db");
        const std::string elsewhere = run.file("elsewhere.db");
        {
            SqliteStore s(db, machine_db);
            s.create_key(RootKey::CurrentUser, u"Software\\roriviv");
            // Several pages, so that cutting or spoiling one leaves the rest.
            for (int i = 0; i < 40; ++i) {
                s.write(RootKey::CurrentUser, u"Software\\roriviv", u"v" + to_text(i),
                        StoreValue{text(500, u'y')});
            }
        }
        ::unlink((db + "-wal").c_str());
        ::unlink((db + "-shm").c_str());
        c.damage(db, elsewhere);
        const std::string elsewhere_before = read_whole(elsewhere);
        struct stat damaged {};
        ASSERT_EQ(::lstat(db.c_str(), &damaged), 0);

        SqliteStore s(db, machine_db);
        EXPECT_EQ(s.read(RootKey::CurrentUser, u"Software\\roriviv", u"v1"), std::nullopt);
        EXPECT_TRUE(s.take_damage_notice());
        EXPECT_FALSE(s.take_damage_notice());  // once

        const auto copies = damaged_copies(db);
        ASSERT_EQ(copies.size(), 1u);
        struct stat kept {};
        ASSERT_EQ(::lstat(copies[0].c_str(), &kept), 0);
        EXPECT_EQ(kept.st_ino, damaged.st_ino);  // the very file, renamed
        s.create_key(RootKey::CurrentUser, u"Software\\roriviv");
        s.write(RootKey::CurrentUser, u"Software\\roriviv", u"lang", StoreValue{text(u"3")});
        struct stat fresh {};
        ASSERT_EQ(::lstat(db.c_str(), &fresh), 0);
        EXPECT_TRUE(S_ISREG(fresh.st_mode));
        EXPECT_EQ(fresh.st_mode & 0777, 0600u);
        if (S_ISLNK(damaged.st_mode)) {
            EXPECT_EQ(read_whole(elsewhere), elsewhere_before);  // the target is untouched
        }

        SqliteStore later(db, machine_db);
        EXPECT_EQ(later.read(RootKey::CurrentUser, u"software\\roriviv", u"lang"),
                  StoreValue{text(u"3")});
        EXPECT_FALSE(later.take_damage_notice());
        EXPECT_EQ(damaged_copies(db).size(), 1u);
    }
}

// Asking for the notice is itself a first use: it finds the damage before anything is read.
TEST_F(SqliteStoreTest, NoticeAskedFirstFindsTheDamage) {
    ASSERT_EQ(::mkdir(folder.file("cfg").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.file("cfg/qorclient").c_str(), 0700), 0);
    write_file(user_db, "not a database at all, but long enough to have a header of sorts");
    SqliteStore s(user_db, machine_db);
    EXPECT_TRUE(s.take_damage_notice());
    EXPECT_EQ(damaged_copies(user_db).size(), 1u);
    EXPECT_FALSE(s.key_exists(RootKey::CurrentUser, u"Software"));
}

// A sound store opened too wide is closed to others and keeps every value; nothing is lost,
// so nothing is said.
TEST_F(SqliteStoreTest, TooOpenStoreIsClosedAndKept) {
    {
        SqliteStore s(user_db, machine_db);
        s.create_key(RootKey::CurrentUser, u"Software\\roriviv");
        s.write(RootKey::CurrentUser, u"Software\\roriviv", u"lang", StoreValue{text(u"3")});
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ::chmod((user_db + suffix).c_str(), 0666);
    }
    SqliteStore s(user_db, machine_db);
    EXPECT_EQ(s.read(RootKey::CurrentUser, u"Software\\roriviv", u"lang"), StoreValue{text(u"3")});
    EXPECT_FALSE(s.take_damage_notice());
    EXPECT_TRUE(damaged_copies(user_db).empty());
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        if (::stat((user_db + suffix).c_str(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
        }
    }
}

}  // namespace
}  // namespace qor
