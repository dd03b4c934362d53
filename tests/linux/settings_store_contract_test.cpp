// The same behaviour from the in-memory store of the model tests and the SQLite store on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/linux/sqlite_store.h"
#include "sim/memory_store.h"
#include "temp_folder.h"

namespace qor {
namespace {

// The model store. The machine root can be made read-only through its own flag, not through the
// file system.
struct MemoryFixture {
    sim::MemoryStore store;
    SettingsStore& get() { return store; }
    void make_machine_unwritable() { store.set_read_only(RootKey::LocalMachine, true); }
};

// The user and machine roots live in separate database files under one temporary folder.
struct SqliteFixture {
    testing::TempFolder folder;
    std::unique_ptr<linux_impl::SqliteStore> store = std::make_unique<linux_impl::SqliteStore>(
        folder.file("user/settings.db"), folder.file("machine/machine.db"));
    SettingsStore& get() { return *store; }
    // The store is rebuilt with the same user database, so the user root stays writable while the
    // machine database's folder cannot be created.
    void make_machine_unwritable() {
        // A plain file where the folder should be: no one, not even root, can write below it.
        std::ofstream(folder.file("blocked")) << "x";
        store = std::make_unique<linux_impl::SqliteStore>(folder.file("user/settings.db"),
                                                          folder.file("blocked/machine.db"));
    }
};

// Each typed test gets a fresh fixture, so stores never share state between tests.
template <typename Fixture>
class StoreContract : public ::testing::Test {
protected:
    Fixture fixture;
    SettingsStore& store() { return fixture.get(); }
};

using Stores = ::testing::Types<MemoryFixture, SqliteFixture>;
TYPED_TEST_SUITE(StoreContract, Stores);

constexpr RootKey user = RootKey::CurrentUser;
constexpr RootKey machine = RootKey::LocalMachine;

// The empty path names the root itself, which always exists. Reading a value under a missing key
// yields no value, and deleting one reports false instead of throwing.
TYPED_TEST(StoreContract, MissingValuesAndKeysReadAsNothing) {
    EXPECT_FALSE(this->store().key_exists(user, u"Software\\roriviv"));
    EXPECT_TRUE(this->store().key_exists(user, u""));
    EXPECT_FALSE(this->store().read(user, u"Software\\roriviv", u"lang").has_value());
    EXPECT_FALSE(this->store().delete_value(user, u"Software\\roriviv", u"lang"));
}

// 0xFFFFFFFF checks that the whole 32-bit range survives. The empty name is a value of its own
// beside "name". Writing a number over a text value replaces it, type and all.
TYPED_TEST(StoreContract, TextAndNumberValuesRoundTrip) {
    SettingsStore& s = this->store();
    s.create_key(user, u"Software\\roriviv");
    s.write(user, u"Software\\roriviv", u"name", StoreValue{text(u"线路 1")});
    s.write(user, u"Software\\roriviv", u"flag", StoreValue{std::uint32_t{0xFFFFFFFFu}});
    s.write(user, u"Software\\roriviv", u"", StoreValue{text(u"default")});
    EXPECT_EQ(s.read(user, u"Software\\roriviv", u"name"), StoreValue{text(u"线路 1")});
    EXPECT_EQ(s.read(user, u"Software\\roriviv", u"flag"), StoreValue{std::uint32_t{0xFFFFFFFFu}});
    EXPECT_EQ(s.read(user, u"Software\\roriviv", u""), StoreValue{text(u"default")});
    s.write(user, u"Software\\roriviv", u"name", StoreValue{std::uint32_t{7}});
    EXPECT_EQ(s.read(user, u"Software\\roriviv", u"name"), StoreValue{std::uint32_t{7}});
    EXPECT_TRUE(s.delete_value(user, u"Software\\roriviv", u"name"));
    EXPECT_FALSE(s.read(user, u"Software\\roriviv", u"name").has_value());
}

// Matching ignores case and one leading backslash. Creating a nested key is expected to make its
// parent exist too.
TYPED_TEST(StoreContract, PathsAndNamesMatchWithoutCaseOrLeadingBackslash) {
    SettingsStore& s = this->store();
    s.create_key(user, u"\\Software\\RorIviv");
    EXPECT_TRUE(s.key_exists(user, u"software\\roriviv"));
    EXPECT_TRUE(s.key_exists(user, u"SOFTWARE"));
    s.write(user, u"SOFTWARE\\roriviv", u"Lang", StoreValue{text(u"2")});
    EXPECT_EQ(s.read(user, u"\\software\\RORIVIV", u"LANG"), StoreValue{text(u"2")});
}

// A key and value written under the machine root must stay invisible under the user root.
TYPED_TEST(StoreContract, RootsAreSeparate) {
    SettingsStore& s = this->store();
    s.create_key(machine, u"Software\\roriviv");
    s.write(machine, u"Software\\roriviv", u"area", StoreValue{text(u"a")});
    EXPECT_FALSE(s.key_exists(user, u"Software\\roriviv"));
    EXPECT_FALSE(s.read(user, u"Software\\roriviv", u"area").has_value());
}

// write never creates keys: writing below a key that was not created first throws StoreError.
TYPED_TEST(StoreContract, WritingBelowAMissingKeyRaises) {
    EXPECT_THROW(this->store().write(user, u"Software\\none", u"v", StoreValue{text(u"x")}),
                 StoreError);
}

// Reads of missing values still succeed on the unwritable store. Both create_key and a write at
// the root path "" throw.
TYPED_TEST(StoreContract, UnwritableMachineStoreRaisesOnWriteButReads) {
    this->fixture.make_machine_unwritable();
    SettingsStore& s = this->store();
    EXPECT_FALSE(s.read(machine, u"Software\\roriviv", u"area").has_value());
    EXPECT_THROW(s.create_key(machine, u"Software\\roriviv"), StoreError);
    EXPECT_THROW(s.write(machine, u"", u"area", StoreValue{text(u"a")}), StoreError);
    // This call would throw and fail the test if the user store had been affected.
    s.create_key(user, u"Software\\roriviv");  // the user's store is unaffected
}

}  // namespace
}  // namespace qor
