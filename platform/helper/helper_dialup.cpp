/*
 * Carries the dial-up operations to the helper through HelperConnection. Each operation converts
 * its texts to UTF-8, makes one Dialup method call and reads the helper's int result code, or
 * keeps the failure's text in details_ for error_text. Entries cross the bus as two dictionaries,
 * texts and numbers. Successful dials are kept in dials_ by handle together with their notifier,
 * and the connection's DialState signals are routed through that map. An entry is removed by a
 * Disconnected state, by a hang-up without events, or by the helper leaving.
 */
#include "platform/helper/helper_dialup.h"

#include "platform/helper/helper_bus_api.h"
#include "platform/helper/ras_entry_fields.h"
#include "platform/ras_error_text.h"

namespace qor::helper_bus {

namespace {

// Writes an a{ss} of the text fields, then an a{si} of the numbers. After the first failure no
// further append runs, and the negative code is returned.
int append_fields(sd_bus_message* m, const EntryFields& fields) {
    int r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{ss}");
    for (const auto& [key, value] : fields.texts) {
        if (r >= 0) {
            r = sd_bus_message_append(m, "{ss}", key.c_str(), value.c_str());
        }
    }
    if (r >= 0) {
        r = sd_bus_message_close_container(m);
    }
    if (r >= 0) {
        r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{si}");
    }
    for (const auto& [key, value] : fields.numbers) {
        if (r >= 0) {
            r = sd_bus_message_append(m, "{si}", key.c_str(), value);
        }
    }
    if (r >= 0) {
        r = sd_bus_message_close_container(m);
    }
    return r;
}

// Reads the two dictionaries in the order append_fields writes them. A repeated key keeps its last
// value. Each read loop ends on 0 at the end of its array and then exits the container; a negative
// value stops everything.
int read_fields(sd_bus_message* m, EntryFields& out) {
    int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{ss}");
    const char* key = nullptr;
    const char* value = nullptr;
    while (r >= 0 && (r = sd_bus_message_read(m, "{ss}", &key, &value)) > 0) {
        out.texts[key] = value;
    }
    if (r >= 0) {
        r = sd_bus_message_exit_container(m);
    }
    if (r >= 0) {
        r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{si}");
    }
    std::int32_t number = 0;
    while (r >= 0 && (r = sd_bus_message_read(m, "{si}", &key, &number)) > 0) {
        out.numbers[key] = number;
    }
    if (r >= 0) {
        r = sd_bus_message_exit_container(m);
    }
    return r;
}

}  // namespace

HelperDialup::HelperDialup(HelperConnection& connection) : bus_(connection) {
    bus_.on_dial_state([this](std::uint32_t handle, int state, int error) {
        // Signals for unknown handles are dropped, for example one for a dial already forgotten by
        // a hang-up without events.
        const auto it = dials_.find(handle);
        if (it != dials_.end()) {
            // A copy: the listener may hang up, which forgets the dial.
            const DialNotify notify = it->second;
            // Erasing before the call lets the listener dial again or hang up without meeting a
            // stale entry.
            if (state == RASCS_Disconnected) {
                dials_.erase(it);
            }
            notify(DialNotification{state, error});
        }
    });
    bus_.on_helper_gone([this] { helper_gone(); });
}

void HelperDialup::helper_gone() {
    // The helper hung up every connection as it went (or it crashed and took them with it).
    const auto dials = std::move(dials_);
    dials_.clear();
    for (const auto& [handle, notify] : dials) {
        notify(DialNotification{RASCS_Disconnected, 0});
    }
}

int HelperDialup::failed(const Reply& reply) {
    // Keeps one text per code, so error_text(code) shows the words of the last failure with that
    // code, for example the polkit message for AccessDenied.
    details_[reply.code()] = from_utf8(reply.text());
    return reply.code();
}

int HelperDialup::code_of(const Reply& reply) {
    if (!reply.ok()) {
        return failed(reply);
    }
    // If the reply holds no int, the code stays InvalidParameter.
    std::int32_t code = ras_error::InvalidParameter;
    sd_bus_message_read(reply.message(), "i", &code);
    return code;
}

int HelperDialup::PutAllEntryProps(text_view name, const RasEntry& entry) {
    const std::string n = to_utf8(name);
    const EntryFields fields = entry_to_fields(entry);
    return code_of(bus_.call_with(kDialupInterface, "PutEntry", [&](sd_bus_message* m) {
        const int r = sd_bus_message_append(m, "s", n.c_str());
        return r < 0 ? r : append_fields(m, fields);
    }));
}

int HelperDialup::PutDialProps(text_view name, text_view user, text_view password) {
    const std::string n = to_utf8(name);
    const std::string u = to_utf8(user);
    const std::string p = to_utf8(password);
    return code_of(bus_.call_with(kDialupInterface, "PutCredentials", [&](sd_bus_message* m) {
        // The password travels in this message, so it is marked for its memory to be wiped.
        sd_bus_message_sensitive(m);
        return sd_bus_message_append(m, "sss", n.c_str(), u.c_str(), p.c_str());
    }));
}

int HelperDialup::GetEntryProps(text_view name, RasEntry& out) {
    const Reply reply = bus_.call(kDialupInterface, "GetEntry", "s", to_utf8(name).c_str());
    const int code = code_of(reply);
    // code_of has read the leading int; on 0 the two dictionaries follow it in the same message.
    if (code != 0 || !reply.ok()) {
        return code;
    }
    EntryFields fields;
    if (read_fields(reply.message(), fields) < 0) {
        return ras_error::InvalidParameter;
    }
    const auto entry = entry_from_fields(fields);
    // Fields that do not make an entry are reported as InvalidParameter, and out is left
    // unchanged.
    if (!entry) {
        return ras_error::InvalidParameter;
    }
    out = *entry;
    return 0;
}

int HelperDialup::GetDialParams(text_view name, DialParams& out) {
    const Reply reply = bus_.call(kDialupInterface, "GetCredentials", "s", to_utf8(name).c_str());
    if (!reply.ok()) {
        return failed(reply);
    }
    std::int32_t code = 0;
    const char* user = "";
    const char* password = "";
    // The reply is the result code, then user and password; out is written only when the code is
    // 0.
    if (sd_bus_message_read(reply.message(), "iss", &code, &user, &password) < 0) {
        return ras_error::InvalidParameter;
    }
    if (code == 0) {
        out.EntryName = text(name);
        out.UserName = from_utf8(user);
        out.Password = from_utf8(password);
    }
    return code;
}

int HelperDialup::ConnectEx(const DialParams& params, RasHandle& handle, DialNotify notify) {
    const std::string n = to_utf8(params.EntryName);
    const std::string u = to_utf8(params.UserName);
    const std::string p = to_utf8(params.Password);
    const Reply reply = bus_.call_with(kDialupInterface, "Dial", [&](sd_bus_message* m) {
        // The password is in it: its memory is wiped when the message goes.
        sd_bus_message_sensitive(m);
        return sd_bus_message_append(m, "sss", n.c_str(), u.c_str(), p.c_str());
    });
    if (!reply.ok()) {
        return failed(reply);
    }
    std::int32_t code = ras_error::InvalidParameter;
    std::uint32_t dialled = 0;
    sd_bus_message_read(reply.message(), "iu", &code, &dialled);
    // The handle is registered only when the helper reports 0, and the notifier is moved into
    // dials_ so that DialState signals for it reach the caller.
    if (code == 0) {
        handle = dialled;
        dials_[dialled] = std::move(notify);
    }
    return code;
}

ConnectStatus HelperDialup::CurrentStatusEx(RasHandle handle) {
    const Reply reply = bus_.call(kDialupInterface, "Status", "u", handle);
    ConnectStatus status;
    if (!reply.ok()) {
        // A failed call shows only in result; a reply of the wrong shape leaves status as
        // default-constructed.
        status.result = failed(reply);
        return status;
    }
    std::int32_t result = 0;
    std::int32_t state = 0;
    std::int32_t error = 0;
    if (sd_bus_message_read(reply.message(), "iii", &result, &state, &error) >= 0) {
        status = ConnectStatus{result, state, error};
    }
    return status;
}

int HelperDialup::DisconnectEx(RasHandle handle, int wait_ms, bool events) {
    const int code = code_of(bus_.call(kDialupInterface, "HangUp", "uib", handle,
                                       static_cast<std::int32_t>(wait_ms), events ? 1 : 0));
    // With events the hang-up's notification follows its reply, and forgets the dial.
    if (code != ras_error::AccessDenied && !events) {
        dials_.erase(handle);
    }
    return code;
}

int HelperDialup::ValidateName(text_view name) {
    return code_of(bus_.call(kDialupInterface, "ValidateName", "s", to_utf8(name).c_str()));
}

std::vector<ActiveConnection> HelperDialup::GetConnection() {
    std::vector<ActiveConnection> list;
    // An empty signature sends no arguments.
    const Reply reply = bus_.call(kDialupInterface, "Connections", "");
    if (!reply.ok()) {
        failed(reply);
        return list;
    }
    sd_bus_message* m = reply.message();
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(su)") < 0) {
        return list;
    }
    const char* name = nullptr;
    std::uint32_t handle = 0;
    // Reading stops at the end of the array (0) or on a malformed element; whatever was read up to
    // then is returned.
    while (sd_bus_message_read(m, "(su)", &name, &handle) > 0) {
        list.push_back(ActiveConnection{from_utf8(name), handle});
    }
    return list;
}

int HelperDialup::DeletePhonebook(text_view name) {
    return code_of(bus_.call(kDialupInterface, "DeleteEntry", "s", to_utf8(name).c_str()));
}

text HelperDialup::error_text(int code) {
    // A kept failure text wins. Otherwise the helper is asked, and if that also fails the local
    // table's text is used.
    if (const auto it = details_.find(code); it != details_.end()) {
        return it->second;
    }
    const Reply reply = bus_.call(kDialupInterface, "ErrorText", "i", code);
    const char* shown = nullptr;
    if (reply.ok() && sd_bus_message_read(reply.message(), "s", &shown) >= 0) {
        return from_utf8(shown);
    }
    return ras_error_text(code);
}

std::optional<PerfStats> HelperDialup::GetPerfStats(RasHandle handle) {
    const Reply reply = bus_.call(kDialupInterface, "Counters", "u", handle);
    int present = 0;
    PerfStats stats;
    // present is a bus boolean read into an int. A false value, a failed call or a malformed reply
    // all give nullopt.
    if (!reply.ok() ||
        sd_bus_message_read(reply.message(), "bttt", &present, &stats.BytesXmited,
                            &stats.BytesRcved, &stats.ConnectDurationMs) < 0 ||
        present == 0) {
        return std::nullopt;
    }
    return stats;
}

void HelperDialup::ResetPerfStats() {
    // The reply is dropped, so a failure is reported nowhere, not even in details_.
    bus_.call(kDialupInterface, "ResetCounters", "");
}

std::optional<IpProjection> HelperDialup::GetProjection(RasHandle handle) {
    const Reply reply = bus_.call(kDialupInterface, "Projection", "u", handle);
    int present = 0;
    const char* client = "";
    const char* server = "";
    const char* interface_name = "";
    const char* dns_servers = "";
    // As in GetPerfStats, a failed call, a malformed reply or present false all give nullopt.
    if (!reply.ok() ||
        sd_bus_message_read(reply.message(), "bssss", &present, &client, &server, &interface_name,
                            &dns_servers) < 0 ||
        present == 0) {
        return std::nullopt;
    }
    return IpProjection{from_utf8(client), from_utf8(server), from_utf8(interface_name),
                        from_utf8(dns_servers)};
}

}  // namespace qor::helper_bus
