/*
 * Talks to the session's Secret Service through the dynamically loaded libsecret table. connect
 * opens a private D-Bus connection to the given address and reads the service's Collections
 * property as a probe, then opens a SecretService on the process's shared session connection;
 * store, lookup and clear each start one libsecret asynchronous call on that service. Every
 * asynchronous step runs through BoundedSteps, which pushes a private main context, waits for
 * keep_result to deliver the GAsyncResult and cancels at the deadline while still waiting for the
 * callback, so the matching finish call always gets a result. All items use one schema whose
 * "item" attribute finds them; "account" is set only when storing.
 */
#include "platform/linux/keyring/secret_service_keyring.h"

#include <string.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/linux/keyring/libsecret_library.h"

namespace qor::linux_impl {

namespace {

constexpr char kServiceName[] = "org.freedesktop.secrets";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kServiceInterface[] = "org.freedesktop.Secret.Service";

// Every call below runs after connect() has opened the library.
const LibsecretLibrary& lib() {
    std::string unused;
    // The pointer is dereferenced unchecked, so this may run only after connect got a non-null
    // table; the static in libsecret_library then hands back that same table, and why is not
    // needed.
    return *libsecret_library(unused);
}

// The client's own schema: the item number finds an item, the account names it.
const SecretSchema* password_schema() {
    // Built once; s{} zeroes the attribute slots after index 1, and libsecret reads an attribute
    // without a name as the end of the list.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "example.qorvpn.qorclient.Password";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"item", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Deleters that free GError and GHashTable on every return path; these are GLib calls made
// directly, not through the loaded table.
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Also covers a failure that left no GError or one without a message.
std::string message_of(GError* e) {
    return e != nullptr && e->message != nullptr ? e->message : "unknown error";
}

struct TableUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;

// The attributes point into the given strings, which must outlive the table.
TablePtr attributes(const std::string& item, const std::string* account = nullptr) {
    // No destroy functions are given, so the table owns neither keys nor values; that is why the
    // strings must outlive it. The const_casts only satisfy the non-const signature; the table
    // never writes through them.
    TablePtr t(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(t.get(), const_cast<char*>("item"), const_cast<char*>(item.c_str()));
    if (account != nullptr) {
        g_hash_table_insert(t.get(), const_cast<char*>("account"),
                            const_cast<char*>(account->c_str()));
    }
    return t;
}

// Runs asynchronous steps on a main context of their own, so that nothing else this thread
// dispatches can run in between, each step ending by the one deadline.
class BoundedSteps {
public:
    // The deadline is in microseconds of the monotonic clock: a 2000 ms bound gives now + 2 000
    // 000. All steps of one object share it, so connect's three waits together end within its
    // bound.
    explicit BoundedSteps(std::chrono::milliseconds bound)
        : context_(g_main_context_new()),
          cancel_(lib().cancellable_new()),
          deadline_(g_get_monotonic_time() + bound.count() * 1000) {
        // As thread default, the context receives the callbacks of the asynchronous calls started
        // after this, and only wait iterates it, so no other source of this thread runs in
        // between.
        g_main_context_push_thread_default(context_);
    }
    ~BoundedSteps() {
        // Pops before unref, undoing the constructor in reverse order; the context must still be
        // this thread's default at this point.
        g_main_context_pop_thread_default(context_);
        lib().object_unref(cancel_);
        g_main_context_unref(context_);
    }
    BoundedSteps(const BoundedSteps&) = delete;
    BoundedSteps& operator=(const BoundedSteps&) = delete;

    GCancellable* cancellable() const { return cancel_; }
    // Integer division rounds down and negative time clamps to 0: with 765 433 µs left this gives
    // 765, and a step started after the deadline gets 0.
    int remaining_ms() const {
        const gint64 left = (deadline_ - g_get_monotonic_time()) / 1000;
        return left > 0 ? static_cast<int>(left) : 0;
    }

    // Waits for the step's callback to set `result`; at the deadline the step is cancelled and
    // its callback, which still comes, is waited for too. False when the deadline ended it.
    bool wait(GAsyncResult*& result) {
        bool late = false;
        // A zero interval fires on the first iteration, so a step begun past the deadline is
        // cancelled at once.
        GSource* timer = g_timeout_source_new(static_cast<guint>(remaining_ms()));
        g_source_set_callback(
            timer,
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &late, nullptr);
        g_source_attach(timer, context_);
        while (result == nullptr && !late) {
            // Blocks until some source of this context is ready: either the step's callback or the
            // timer.
            g_main_context_iteration(context_, TRUE);
        }
        // Destroying the timer detaches it, so its callback can no longer write to late once this
        // frame is gone.
        g_source_destroy(timer);
        g_source_unref(timer);
        if (result == nullptr) {
            // Cancelling instead of returning keeps the finish call valid: GIO still calls back,
            // with a cancellation error, and this loop waits for it.
            lib().cancellable_cancel(cancel_);
            while (result == nullptr) {
                g_main_context_iteration(context_, TRUE);
            }
        }
        // A result that came in the same iteration as the timer still counts as late.
        return !late;
    }

    // Takes a reference so the result outlives the callback; ResultUnref releases it.
    static void keep_result(GObject*, GAsyncResult* result, gpointer slot) {
        *static_cast<GAsyncResult**>(slot) = static_cast<GAsyncResult*>(lib().object_ref(result));
    }

private:
    GMainContext* context_;
    GCancellable* cancel_;
    gint64 deadline_;
};

// Releases a kept result on every return path, including when finish has failed.
struct ResultUnref {
    GAsyncResult* result = nullptr;
    ~ResultUnref() {
        if (result != nullptr) {
            lib().object_unref(result);
        }
    }
};

// A value in a D-Bus address: bytes outside the set the address syntax takes as they are go
// as %XX, which every reader of addresses decodes.
std::string escape_address_value(const std::string& value) {
    // Example: "/run/user/1000/bus" passes through unchanged, while a space, byte 0x20, becomes
    // "%20".
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
            (byte >= 'A' && byte <= 'Z') || c == '-' || c == '_' || c == '/' || c == '.') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> SecretServiceKeyring::session_bus_address() {
    // A set but empty DBUS_SESSION_BUS_ADDRESS counts as unset.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return std::string(address);
    }
    // systemd's user bus, where the session exports no address.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime == '/') {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat st {};
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            return "unix:path=" + escape_address_value(socket);
        }
    }
    return std::nullopt;
}

std::unique_ptr<SecretServiceKeyring> SecretServiceKeyring::connect(
    const std::string& address, std::chrono::milliseconds bound,
    std::chrono::milliseconds call_bound, std::string& why) {
    const LibsecretLibrary* const library = libsecret_library(why);
    if (library == nullptr) {
        return nullptr;
    }
    const LibsecretLibrary& l = *library;
    // One BoundedSteps covers the connection, the probe and the service open, so they share the
    // single bound.
    BoundedSteps steps(bound);
    GError* raw = nullptr;

    ResultUnref connected;
    // A new connection to the given address, authenticating as client and registering on the bus,
    // whose open can be bounded by the cancellable.
    l.connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, steps.cancellable(), &BoundedSteps::keep_result, &connected.result);
    const bool bus_in_time = steps.wait(connected.result);
    // Runs even after a timeout, since wait always leaves a result; the connection is then null
    // and bus_in_time picks the message.
    GDBusConnection* bus = l.connection_new_for_address_finish(connected.result, &raw);
    ErrorPtr error(raw);
    if (bus == nullptr) {
        why = bus_in_time ? "the session bus refused: " + message_of(error.get())
                          : "the session bus did not answer in time";
        return nullptr;
    }
    // Whatever this process does not close itself must not end it.
    l.connection_set_exit_on_close(bus, FALSE);
    // Releases the probe connection on every later return; the keyring object does not keep it.
    struct BusUnref {
        const LibsecretLibrary& l;
        GDBusConnection* bus;
        ~BusUnref() {
            if (bus != nullptr) {
                l.object_unref(bus);
            }
        }
    } bus_guard{l, bus};

    // Asking for the collections starts an activatable keyring daemon and proves that it serves.
    ResultUnref asked;
    // The D-Bus call timeout is the time left, so the call cannot outlast the deadline either;
    // that is why G_IO_ERROR_TIMED_OUT below also counts as late.
    l.connection_call(bus, kServiceName, kServicePath, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", kServiceInterface, "Collections"),
                      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, steps.remaining_ms(),
                      steps.cancellable(), &BoundedSteps::keep_result, &asked.result);
    const bool answered_in_time = steps.wait(asked.result);
    raw = nullptr;
    GVariant* reply = l.connection_call_finish(bus, asked.result, &raw);
    error.reset(raw);
    if (reply == nullptr) {
        why = answered_in_time &&
                      !g_error_matches(error.get(), l.io_error_quark(), G_IO_ERROR_TIMED_OUT)
                  ? "the Secret Service does not answer: " + message_of(error.get())
                  : "the Secret Service did not answer in time";
        return nullptr;
    }
    // Only the fact that a reply came matters, not the collections in it.
    g_variant_unref(reply);

    // The keyring itself is used through the session's shared connection, as libsecret does
    // it; that one the probe has just found answering. A session bus that goes away must not end
    // the client with it.
    raw = nullptr;
    GDBusConnection* session = l.bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    error.reset(raw);
    if (session == nullptr) {
        why = "the session bus refused: " + message_of(error.get());
        return nullptr;
    }
    l.connection_set_exit_on_close(session, FALSE);
    ResultUnref opened;
    // Null service name selects the default Secret Service; SECRET_SERVICE_NONE opens it without
    // flags.
    l.service_open(l.service_get_type(), nullptr, SECRET_SERVICE_NONE, steps.cancellable(),
                   &BoundedSteps::keep_result, &opened.result);
    const bool opened_in_time = steps.wait(opened.result);
    raw = nullptr;
    SecretService* service = l.service_open_finish(opened.result, &raw);
    error.reset(raw);
    if (service == nullptr) {
        // On failure the session reference is dropped here; on success it passes to the new
        // object, whose destructor releases it with the service.
        l.object_unref(session);
        why = opened_in_time ? "the Secret Service cannot be used: " + message_of(error.get())
                             : "the Secret Service did not answer in time";
        return nullptr;
    }
    return std::unique_ptr<SecretServiceKeyring>(
        new SecretServiceKeyring(session, service, call_bound));
}

SecretServiceKeyring::~SecretServiceKeyring() {
    lib().object_unref(service_);
    lib().object_unref(bus_);
}

bool SecretServiceKeyring::store(const std::string& item, const std::string& account,
                                 const std::string& label, const std::string& secret,
                                 std::string& why) {
    const TablePtr attrs = attributes(item, &account);
    SecretValue* value =
        lib().value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    BoundedSteps steps(call_bound_);
    ResultUnref done;
    lib().service_store(service_, password_schema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                        label.c_str(), value, steps.cancellable(), &BoundedSteps::keep_result,
                        &done.result);
    // Released right after the call starts, which relies on service_store holding what it needs
    // for the operation.
    lib().value_unref(value);
    const bool in_time = steps.wait(done.result);
    GError* raw = nullptr;
    const gboolean stored = lib().service_store_finish(service_, done.result, &raw);
    const ErrorPtr error(raw);
    if (!stored) {
        why = in_time ? message_of(error.get()) : late_reason();
    }
    return stored != FALSE;
}

SecretServiceKeyring::Lookup SecretServiceKeyring::lookup(const std::string& item) {
    const TablePtr attrs = attributes(item);
    BoundedSteps steps(call_bound_);
    ResultUnref done;
    lib().service_lookup(service_, password_schema(), attrs.get(), steps.cancellable(),
                         &BoundedSteps::keep_result, &done.result);
    const bool in_time = steps.wait(done.result);
    GError* raw = nullptr;
    SecretValue* value = lib().service_lookup_finish(service_, done.result, &raw);
    const ErrorPtr error(raw);
    Lookup found;
    // The error is checked first: a failed lookup stays Unreachable, while null without an error
    // means no item matches.
    if (error) {
        found.why = in_time ? message_of(error.get()) : late_reason();
        return found;
    }
    if (value == nullptr) {
        found.found = Found::Missing;
        return found;
    }
    gsize length = 0;
    const gchar* bytes = lib().value_get(value, &length);
    found.found = Found::Secret;
    // The length is used so bytes after an embedded zero are kept; the value is released only
    // after the copy, since bytes point into it.
    found.secret.assign(bytes, length);
    lib().value_unref(value);
    return found;
}

bool SecretServiceKeyring::clear(const std::string& item, std::string& why) {
    const TablePtr attrs = attributes(item);
    BoundedSteps steps(call_bound_);
    ResultUnref done;
    lib().service_clear(service_, password_schema(), attrs.get(), steps.cancellable(),
                        &BoundedSteps::keep_result, &done.result);
    const bool in_time = steps.wait(done.result);
    GError* raw = nullptr;
    // The returned flag is not used: it is false when nothing matched, which clear counts as
    // success; only an error fails it.
    lib().service_clear_finish(service_, done.result, &raw);
    const ErrorPtr error(raw);
    if (error) {
        why = in_time ? message_of(error.get()) : late_reason();
    }
    return !error;
}

std::string SecretServiceKeyring::late_reason() const {
    // Rounds up to whole seconds: 25 000 ms gives "25 s" and 2500 ms gives "3 s".
    return "no answer within " + std::to_string((call_bound_.count() + 999) / 1000) + " s";
}

}  // namespace qor::linux_impl
