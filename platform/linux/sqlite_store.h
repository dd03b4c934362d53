#pragma once
// The settings store on disk: one SQLite database per root. Current-user values live in the
// user's configuration folder, machine-wide values in a system folder; both paths can be moved
// (tests use temporary folders). A database is created on the first write; reading a store that
// was never written finds nothing. At its first use in a process each database is examined: a
// link or a damaged file is moved aside with the time it was found (the store starts empty and
// says so once through take_damage_notice), and a file open to more users than it should be is
// closed to them.

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/sqlite/sqlite_database.h"
#include "platform/settings_store.h"

namespace qor::linux_impl {

class SqliteStore : public SettingsStore {
public:
    // $XDG_CONFIG_HOME/qorclient/settings.db, or ~/.config/qorclient/settings.db.
    static std::string default_user_path();
    static std::string default_machine_path() { return "/var/lib/qorclient/machine.db"; }

    explicit SqliteStore(std::string user_path = default_user_path(),
                         std::string machine_path = default_machine_path());

    bool key_exists(RootKey root, text_view path) override;
    void create_key(RootKey root, text_view path) override;
    std::optional<StoreValue> read(RootKey root, text_view path, text_view name) override;
    void write(RootKey root, text_view path, text_view name, const StoreValue& value) override;
    bool delete_value(RootKey root, text_view path, text_view name) override;
    bool take_damage_notice() override;

private:
    struct Root {
        std::string path;
        unsigned folder_mode;
        unsigned file_mode;
        std::optional<sqlite::Database> db;
        bool examined = false;
    };
    Root& root_of(RootKey root) { return root == RootKey::CurrentUser ? user_ : machine_; }
    // nullptr when the database does not exist yet.
    sqlite::Database* for_reading(Root& r);
    sqlite::Database& for_writing(Root& r);
    static bool has_key(sqlite::Database& db, const std::string& folded);
    // The first-use examination; throws StoreError when a bad file cannot be moved aside.
    void examine(Root& r);
    void set_aside(Root& r, const struct stat& judged);

    std::mutex mutex_;
    Root user_;
    Root machine_;
    bool damage_found_ = false;
};

}  // namespace qor::linux_impl
