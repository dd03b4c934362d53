#pragma once
// libsecret, and GIO and GObject under it, opened when the keyring is first needed instead of at
// every start. Linked, they come to about 1.2 MiB of resident memory and run their start-up code
// (GIO's types, libmount's and SELinux's set-up) in every client, also in one that never
// remembers a password or whose user never ticks the box. GLib itself is not in here: Qt's event
// loop loads it anyway.

#include <libsecret/secret.h>

#include <string>

namespace qor::linux_impl {

// The calls the keyring makes into the three libraries, each typed by the library's own header.
struct LibsecretLibrary {
    decltype(&::g_object_ref) object_ref;
    decltype(&::g_object_unref) object_unref;
    decltype(&::g_cancellable_new) cancellable_new;
    decltype(&::g_cancellable_cancel) cancellable_cancel;
    decltype(&::g_io_error_quark) io_error_quark;
    decltype(&::g_dbus_connection_new_for_address) connection_new_for_address;
    decltype(&::g_dbus_connection_new_for_address_finish) connection_new_for_address_finish;
    decltype(&::g_dbus_connection_set_exit_on_close) connection_set_exit_on_close;
    decltype(&::g_dbus_connection_call) connection_call;
    decltype(&::g_dbus_connection_call_finish) connection_call_finish;
    decltype(&::g_bus_get_sync) bus_get_sync;
    decltype(&::secret_service_get_type) service_get_type;
    decltype(&::secret_service_open) service_open;
    decltype(&::secret_service_open_finish) service_open_finish;
    decltype(&::secret_service_store) service_store;
    decltype(&::secret_service_store_finish) service_store_finish;
    decltype(&::secret_service_lookup) service_lookup;
    decltype(&::secret_service_lookup_finish) service_lookup_finish;
    decltype(&::secret_service_clear) service_clear;
    decltype(&::secret_service_clear_finish) service_clear_finish;
    decltype(&::secret_value_new) value_new;
    decltype(&::secret_value_get) value_get;
    decltype(&::secret_value_unref) value_unref;
};

// Opens the libraries on the first call (from any thread) and keeps them for the life of the
// process, as GObject's type system requires. Null, with `why` said, when they cannot be opened
// (libsecret not installed): the keyring is then not used.
const LibsecretLibrary* libsecret_library(std::string& why);

}  // namespace qor::linux_impl
