/*
 * Serves the dial-up interface on the bus. Every method reads its arguments, admits the caller for
 * the connect action, then checks ownership before calling dialup_. entry_owners_ maps each entry
 * name that PutEntry wrote to the writing uid. connection_owners_ maps each handle Dial opened to
 * the uid, the bus name and a journal id. A name or handle owned by another uid gets the
 * access-denied error, and refusals from the dial-up layer return as a code in a normal reply.
 * Dial progress goes only to the dialler as a signal, and caller_left hangs up the lines of a bus
 * name that has gone.
 */
#include "helper/dialup_service.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "helper/bus_reply.h"
#include "helper/caller_gate.h"
#include "helper/helper_journal.h"
#include "helper/value_checks.h"
#include "platform/helper/helper_bus_api.h"

namespace qor::helper {

namespace {

// sd-bus hands each static handler the service as its userdata pointer.
DialupService& of(void* self) {
    return *static_cast<DialupService*>(self);
}

// Returns the negative errno sd_bus_error_set gives, so the handler returns it and the caller gets
// an error instead of a reply.
int deny(sd_bus_error* e, const std::string& text) {
    return sd_bus_error_set(e, helper_bus::kAccessDeniedError, text.c_str());
}

const char kNotYourEntry[] = "Access denied: this phonebook entry belongs to another user.";
const char kNotYourConnection[] = "Access denied: this connection belongs to another user.";

// Hang-ups of a dialler that left the bus wait this long for the line to close.
constexpr int kLeftCallerHangUpMs = 3000;

}  // namespace

const char* DialupService::interface_name() const {
    return helper_bus::kDialupInterface;
}

const sd_bus_vtable* DialupService::methods() const {
    // The input signatures must match what each handler reads: PutEntry's "sa{ss}a{si}" is read as
    // "s" and then read_entry_fields. Most replies start with an "i" code.
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("PutEntry", "sa{ss}a{si}", "i", &DialupService::put_entry, kCallerMethod),
        // The password passes through here: keep it out of the bus's own logging.
        SD_BUS_METHOD("PutCredentials", "sss", "i", &DialupService::put_credentials,
                      kCallerMethod | SD_BUS_VTABLE_SENSITIVE),
        SD_BUS_METHOD("GetEntry", "s", "ia{ss}a{si}", &DialupService::get_entry, kCallerMethod),
        SD_BUS_METHOD("GetCredentials", "s", "iss", &DialupService::get_credentials,
                      kCallerMethod | SD_BUS_VTABLE_SENSITIVE),
        SD_BUS_METHOD("Dial", "sss", "iu", &DialupService::dial,
                      kCallerMethod | SD_BUS_VTABLE_SENSITIVE),
        SD_BUS_METHOD("Status", "u", "iii", &DialupService::status, kCallerMethod),
        SD_BUS_METHOD("HangUp", "uib", "i", &DialupService::hang_up, kCallerMethod),
        SD_BUS_METHOD("ValidateName", "s", "i", &DialupService::validate_name, kCallerMethod),
        SD_BUS_METHOD("Connections", "", "a(su)", &DialupService::connections, kCallerMethod),
        SD_BUS_METHOD("DeleteEntry", "s", "i", &DialupService::delete_entry, kCallerMethod),
        SD_BUS_METHOD("ErrorText", "i", "s", &DialupService::error_text, kCallerMethod),
        SD_BUS_METHOD("Counters", "u", "bttt", &DialupService::counters, kCallerMethod),
        SD_BUS_METHOD("ResetCounters", "", "", &DialupService::reset_counters, kCallerMethod),
        SD_BUS_METHOD("Projection", "u", "bssss", &DialupService::projection, kCallerMethod),
        SD_BUS_SIGNAL(helper_bus::kDialStateSignal, "uii", 0), SD_BUS_VTABLE_END};
    return table;
}

// A name the helper never recorded passes with 0, so PutEntry can claim a new name. If uid 1000
// wrote "work", uid 1001 gets AccessDenied and uid 1000 gets 0. Handlers that need a recorded
// entry also check entry_owners_ themselves.
int DialupService::entry_access(const std::string& name, uid_t uid) const {
    const auto it = entry_owners_.find(name);
    return it == entry_owners_.end() || it->second == uid ? 0 : ras_error::AccessDenied;
}

// Unlike entries, an unrecorded handle belongs to nobody.
bool DialupService::owns_connection(RasHandle handle, uid_t uid) const {
    const auto it = connection_owners_.find(handle);
    return it != connection_owners_.end() && it->second.uid == uid;
}

// Setting the destination makes the signal a unicast to one bus name.
void DialupService::send_state(const std::string& to, RasHandle handle,
                               const DialNotification& note) {
    sd_bus_message* signal = nullptr;
    if (sd_bus_message_new_signal(bus_, &signal, helper_bus::kPath, helper_bus::kDialupInterface,
                                  helper_bus::kDialStateSignal) < 0) {
        return;
    }
    // Only the dialler hears how its dial goes.
    if (sd_bus_message_set_destination(signal, to.c_str()) >= 0 &&
        sd_bus_message_append(signal, "uii", handle, note.state, note.error) >= 0) {
        sd_bus_send(bus_, signal, nullptr);
    }
    sd_bus_message_unref(signal);
}

// Handles are collected first because hang_up_connection erases from connection_owners_, which
// would break the loop over that map.
void DialupService::caller_left(const std::string& bus_name) {
    std::vector<RasHandle> left;
    for (const auto& [handle, owner] : connection_owners_) {
        if (owner.bus_name == bus_name) {
            left.push_back(handle);
        }
    }
    for (RasHandle handle : left) {
        hang_up_connection(handle, kLeftCallerHangUpMs, false);
    }
}

// The owner record is dropped, and its journal entry settled, whatever code DisconnectEx returns.
int DialupService::hang_up_connection(RasHandle handle, int wait_ms, bool events) {
    const int code = dialup_.DisconnectEx(handle, wait_ms, events);
    const auto it = connection_owners_.find(handle);
    if (it != connection_owners_.end()) {
        if (it->second.journal_id != 0) {
            journal_.settle(it->second.journal_id);
        }
        connection_owners_.erase(it);
    }
    return code;
}

// The dictionaries cannot be read through read_and_admit's single types string, so arguments are
// read here and admit follows.
int DialupService::put_entry(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* name = nullptr;
    helper_bus::EntryFields fields;
    int r = sd_bus_message_read(m, "s", &name);
    if (r < 0 || (r = read_entry_fields(m, fields)) < 0) {
        return r;
    }
    const auto caller = admit(m, kConnectAction, e, r);
    if (!caller) {
        return r;
    }
    if (of(self).entry_access(name, caller->uid) != 0) {
        return deny(e, kNotYourEntry);
    }
    const auto entry = helper_bus::entry_from_fields(fields);
    // Fields that do not make an entry answer InvalidParameter; entry_refusal's code otherwise
    // goes back in the reply, not as a bus error.
    int code = entry ? entry_refusal(name, *entry) : ras_error::InvalidParameter;
    if (code == 0) {
        code = of(self).dialup_.PutAllEntryProps(from_utf8(name), *entry);
    }
    if (code == 0) {
        // Ownership is recorded only after a successful write.
        of(self).entry_owners_[name] = caller->uid;
    }
    return sd_bus_reply_method_return(m, "i", code);
}

int DialupService::put_credentials(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* name = nullptr;
    const char* user = nullptr;
    const char* password = nullptr;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "sss", &name, &user, &password);
    if (!caller) {
        return r;
    }
    if (of(self).entry_access(name, caller->uid) != 0) {
        return deny(e, kNotYourEntry);
    }
    int code = credentials_refusal(name, user, password, true);
    if (code == 0) {
        code = of(self).dialup_.PutDialProps(from_utf8(name), from_utf8(user), from_utf8(password));
    }
    return sd_bus_reply_method_return(m, "i", code);
}

int DialupService::get_entry(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* name = nullptr;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "s", &name);
    if (!caller) {
        return r;
    }
    if (of(self).entry_access(name, caller->uid) != 0) {
        return deny(e, kNotYourEntry);
    }
    RasEntry entry;
    // GetEntryProps's code goes back together with the entry's fields.
    const int code = of(self).dialup_.GetEntryProps(from_utf8(name), entry);
    return reply_with(m, [&](sd_bus_message* reply) {
        const int appended = sd_bus_message_append(reply, "i", code);
        return appended < 0 ? appended
                            : append_entry_fields(reply, helper_bus::entry_to_fields(entry));
    });
}

int DialupService::get_credentials(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* name = nullptr;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "s", &name);
    if (!caller) {
        return r;
    }
    // The stored password goes back only to the uid that stored it.
    if (of(self).entry_owners_.count(name) == 0 || of(self).entry_access(name, caller->uid) != 0) {
        return sd_bus_reply_method_return(m, "iss", ras_error::CannotFindPhonebookEntry, "", "");
    }
    DialParams params;
    const int code = of(self).dialup_.GetDialParams(from_utf8(name), params);
    // The stored password is in it: its memory is wiped when the message goes.
    const bool sensitive = true;
    return reply_with(
        m,
        [&](sd_bus_message* reply) {
            return sd_bus_message_append(reply, "iss", code, to_utf8(params.UserName).c_str(),
                                         to_utf8(params.Password).c_str());
        },
        sensitive);
}

int DialupService::dial(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* name = nullptr;
    const char* user = nullptr;
    const char* password = nullptr;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "sss", &name, &user, &password);
    if (!caller) {
        return r;
    }
    DialupService& service = of(self);
    if (service.entry_owners_.count(name) == 0) {
        // Only entries written through the helper are dialled: any other is another user's or
        // none at all.
        return sd_bus_reply_method_return(m, "iu", ras_error::CannotFindPhonebookEntry, 0u);
    }
    if (service.entry_access(name, caller->uid) != 0) {
        return deny(e, kNotYourEntry);
    }
    // Credentials are checked before anything is journalled or dialled.
    int code = credentials_refusal(name, user, password, false);
    RasHandle handle = 0;
    std::uint64_t journal_id = 0;
    if (code == 0) {
        // Recorded before ConnectEx; a failed dial settles it below, and a hang-up settles it
        // later.
        journal_id = service.journal_.record(helper_change::kDial, name);
        // The callback is built before ConnectEx writes handle, so it reads the handle from this
        // shared cell, filled once ConnectEx returns. The callback keeps its own copies of the
        // cell and the dialler's name, so both outlive this call.
        auto dialled = std::make_shared<RasHandle>(0);
        const std::string to = caller->name;
        code = service.dialup_.ConnectEx(
            DialParams{from_utf8(name), from_utf8(user), from_utf8(password)}, handle,
            [&service, dialled, to](const DialNotification& note) {
                service.send_state(to, *dialled, note);
            });
        *dialled = handle;
    }
    if (code == 0) {
        // The bus name is kept so caller_left can find this line when the dialler leaves the bus.
        service.connection_owners_[handle] = Owner{caller->uid, caller->name, journal_id};
    } else if (journal_id != 0) {
        service.journal_.settle(journal_id);
    }
    return sd_bus_reply_method_return(m, "iu", code, handle);
}

int DialupService::status(sd_bus_message* m, void* self, sd_bus_error* e) {
    std::uint32_t handle = 0;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "u", &handle);
    if (!caller) {
        return r;
    }
    ConnectStatus s;
    // An unrecorded handle is not refused: it gets the fields of a default ConnectStatus.
    if (of(self).owns_connection(handle, caller->uid)) {
        s = of(self).dialup_.CurrentStatusEx(handle);
    } else if (of(self).connection_owners_.count(handle) != 0) {
        return deny(e, kNotYourConnection);
    }
    return sd_bus_reply_method_return(m, "iii", s.result, s.state, s.error);
}

int DialupService::hang_up(sd_bus_message* m, void* self, sd_bus_error* e) {
    std::uint32_t handle = 0;
    std::int32_t wait_ms = 0;
    int events = 0;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "uib", &handle, &wait_ms, &events);
    if (!caller) {
        return r;
    }
    if (!of(self).owns_connection(handle, caller->uid)) {
        if (of(self).connection_owners_.count(handle) != 0) {
            return deny(e, kNotYourConnection);
        }
        return sd_bus_reply_method_return(m, "i", ras_error::InvalidHandle);
    }
    // A caller cannot hold the helper for longer than a hang-up needs.
    const int bounded_wait = std::clamp(wait_ms, 0, 10000);
    // The bus's boolean arrives as an int; any non-zero value means true.
    const int code = of(self).hang_up_connection(handle, bounded_wait, events != 0);
    return sd_bus_reply_method_return(m, "i", code);
}

int DialupService::validate_name(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* name = nullptr;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "s", &name);
    if (!caller) {
        return r;
    }
    // Names that fail is_entry_name never reach dialup_.
    const int code = is_entry_name(name) ? of(self).dialup_.ValidateName(from_utf8(name))
                                         : ras_error::InvalidName;
    return sd_bus_reply_method_return(m, "i", code);
}

int DialupService::connections(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    const auto caller = admit(m, kConnectAction, e, r);
    if (!caller) {
        return r;
    }
    return reply_with(m, [&](sd_bus_message* reply) {
        int built = sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "(su)");
        // Only the caller's own lines are listed; after a failed append the rest are skipped.
        for (const ActiveConnection& c : of(self).dialup_.GetConnection()) {
            if (built >= 0 && of(self).owns_connection(c.handle, caller->uid)) {
                built =
                    sd_bus_message_append(reply, "(su)", to_utf8(c.EntryName).c_str(), c.handle);
            }
        }
        return built < 0 ? built : sd_bus_message_close_container(reply);
    });
}

int DialupService::delete_entry(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* name = nullptr;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "s", &name);
    if (!caller) {
        return r;
    }
    // As in Dial, an entry not written through the helper counts as missing.
    if (of(self).entry_owners_.count(name) == 0) {
        return sd_bus_reply_method_return(m, "i", ras_error::CannotFindPhonebookEntry);
    }
    if (of(self).entry_access(name, caller->uid) != 0) {
        return deny(e, kNotYourEntry);
    }
    const int code = of(self).dialup_.DeletePhonebook(from_utf8(name));
    if (code == 0) {
        // Ownership is dropped only when the deletion succeeds.
        of(self).entry_owners_.erase(name);
    }
    return sd_bus_reply_method_return(m, "i", code);
}

int DialupService::error_text(sd_bus_message* m, void* self, sd_bus_error* e) {
    std::int32_t code = 0;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "i", &code);
    if (!caller) {
        return r;
    }
    // Any admitted caller may ask; no ownership is involved.
    return sd_bus_reply_method_return(m, "s", to_utf8(of(self).dialup_.error_text(code)).c_str());
}

int DialupService::counters(sd_bus_message* m, void* self, sd_bus_error* e) {
    std::uint32_t handle = 0;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "u", &handle);
    if (!caller) {
        return r;
    }
    if (!of(self).owns_connection(handle, caller->uid)) {
        if (of(self).connection_owners_.count(handle) != 0) {
            return deny(e, kNotYourConnection);
        }
        // An unrecorded handle gets false and zero counters rather than an error.
        return sd_bus_reply_method_return(m, "bttt", 0, 0ull, 0ull, 0ull);
    }
    const auto stats = of(self).dialup_.GetPerfStats(handle);
    // With no stats, the flag is false and the counters are a default PerfStats.
    const PerfStats s = stats.value_or(PerfStats{});
    return sd_bus_reply_method_return(m, "bttt", stats.has_value(), s.BytesXmited, s.BytesRcved,
                                      s.ConnectDurationMs);
}

int DialupService::reset_counters(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    const auto caller = admit(m, kConnectAction, e, r);
    if (!caller) {
        return r;
    }
    // The service resets every connection's counters at once: not while another user's runs.
    for (const auto& [handle, owner] : of(self).connection_owners_) {
        if (owner.uid != caller->uid) {
            return deny(e, kNotYourConnection);
        }
    }
    of(self).dialup_.ResetPerfStats();
    // An empty reply matches the method's empty output signature.
    return sd_bus_reply_method_return(m, "");
}

int DialupService::projection(sd_bus_message* m, void* self, sd_bus_error* e) {
    std::uint32_t handle = 0;
    int r = 0;
    const auto caller = read_and_admit(m, kConnectAction, e, r, "u", &handle);
    if (!caller) {
        return r;
    }
    if (!of(self).owns_connection(handle, caller->uid)) {
        if (of(self).connection_owners_.count(handle) != 0) {
            return deny(e, kNotYourConnection);
        }
        // An unrecorded handle gets false and empty texts.
        return sd_bus_reply_method_return(m, "bssss", 0, "", "", "", "");
    }
    const auto p = of(self).dialup_.GetProjection(handle);
    // With no projection, the flag is false and the texts come from a default IpProjection.
    const IpProjection shown = p.value_or(IpProjection{});
    return sd_bus_reply_method_return(
        m, "bssss", p.has_value(), to_utf8(shown.client_address).c_str(),
        to_utf8(shown.server_address).c_str(), to_utf8(shown.interface_name).c_str(),
        to_utf8(shown.dns_servers).c_str());
}

}  // namespace qor::helper
