/*
 * Loads libsecret at run time with dlopen and resolves each GObject, GIO and libsecret entry point
 * the keyring needs into one LibsecretLibrary table of typed function pointers. open_library binds
 * the names in a fixed order and stops at the first one missing, leaving its name in why.
 * libsecret_library runs that attempt once and afterwards gives every caller either the same table
 * or the same failure reason. The handle is kept open, so the pointers stay valid for the whole
 * process.
 */
#include "platform/linux/keyring/libsecret_library.h"

#include <dlfcn.h>

namespace qor::linux_impl {

namespace {

// The soname Debian's libsecret-1-0 ships; the package depends on it.
constexpr char kLibsecret[] = "libsecret-1.so.0";

// Outcome of the single load attempt: calls is complete only when ok is true, and why then stays
// empty.
struct Opened {
    LibsecretLibrary calls{};
    std::string why;
    bool ok = false;
};

// A handle's lookups also search the libraries it pulled in, so GIO's and GObject's calls come
// through libsecret's handle.
template <typename Call>
bool bind(void* handle, const char* name, Call& slot, std::string& why) {
    slot = reinterpret_cast<Call>(::dlsym(handle, name));
    if (slot == nullptr) {
        why = std::string(kLibsecret) + " has no " + name;
    }
    return slot != nullptr;
}

Opened open_library() {
    Opened out;
    // RTLD_NOW resolves every symbol at load time, so a broken dependency fails here instead of at
    // a later call; RTLD_LOCAL keeps these symbols out of the process's global lookup.
    void* handle = ::dlopen(kLibsecret, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        // dlerror can return null, and then the soname alone is reported.
        out.why = std::string("libsecret cannot be loaded: ") + (error ? error : kLibsecret);
        return out;
    }
    LibsecretLibrary& c = out.calls;
    std::string& why = out.why;
    // The && chain stops at the first missing name, so why names exactly that one, the later slots
    // stay null from the value-initialised table, and ok is false.
    out.ok =
        bind(handle, "g_object_ref", c.object_ref, why) &&
        bind(handle, "g_object_unref", c.object_unref, why) &&
        bind(handle, "g_cancellable_new", c.cancellable_new, why) &&
        bind(handle, "g_cancellable_cancel", c.cancellable_cancel, why) &&
        bind(handle, "g_io_error_quark", c.io_error_quark, why) &&
        bind(handle, "g_dbus_connection_new_for_address", c.connection_new_for_address, why) &&
        bind(handle, "g_dbus_connection_new_for_address_finish",
             c.connection_new_for_address_finish, why) &&
        bind(handle, "g_dbus_connection_set_exit_on_close", c.connection_set_exit_on_close, why) &&
        bind(handle, "g_dbus_connection_call", c.connection_call, why) &&
        bind(handle, "g_dbus_connection_call_finish", c.connection_call_finish, why) &&
        bind(handle, "g_bus_get_sync", c.bus_get_sync, why) &&
        bind(handle, "secret_service_get_type", c.service_get_type, why) &&
        bind(handle, "secret_service_open", c.service_open, why) &&
        bind(handle, "secret_service_open_finish", c.service_open_finish, why) &&
        bind(handle, "secret_service_store", c.service_store, why) &&
        bind(handle, "secret_service_store_finish", c.service_store_finish, why) &&
        bind(handle, "secret_service_lookup", c.service_lookup, why) &&
        bind(handle, "secret_service_lookup_finish", c.service_lookup_finish, why) &&
        bind(handle, "secret_service_clear", c.service_clear, why) &&
        bind(handle, "secret_service_clear_finish", c.service_clear_finish, why) &&
        bind(handle, "secret_value_new", c.value_new, why) &&
        bind(handle, "secret_value_get", c.value_get, why) &&
        bind(handle, "secret_value_unref", c.value_unref, why);
    // Never closed: GObject types registered by the libraries cannot be unloaded.
    return out;
}

}  // namespace

const LibsecretLibrary* libsecret_library(std::string& why) {
    // A function-local static is initialised once even under concurrent first calls, so there is
    // one dlopen; a failure is remembered as well and never retried.
    static const Opened opened = open_library();
    if (!opened.ok) {
        why = opened.why;
        return nullptr;
    }
    return &opened.calls;
}

}  // namespace qor::linux_impl
