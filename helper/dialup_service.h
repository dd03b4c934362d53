#pragma once
// The dial-up service on the bus, over the in-process one. Every call needs the connect action;
// every value is checked again here; an entry and a connection belong to the uid that made them
// (another uid can neither read, change, dial, hang up nor count them); state changes go only to
// the bus name that dialled; a dialler that leaves the bus has its connection hung up. Each dial
// is written to the helper's journal before it starts and struck off at its hang-up.

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <map>
#include <string>

#include "helper/served_interface.h"
#include "platform/dialup.h"
#include "platform/host_journal.h"

namespace qor::helper {

class DialupService : public ServedInterface {
public:
    DialupService(sd_bus* bus, Dialup& dialup, HostJournal& journal)
        : bus_(bus), dialup_(dialup), journal_(journal) {}

    const char* interface_name() const override;
    const sd_bus_vtable* methods() const override;
    void caller_left(const std::string& bus_name) override;

    struct Owner {
        uid_t uid = 0;
        std::string bus_name;
        std::uint64_t journal_id = 0;
    };

    // --- method handlers, each (message, this, error)
    static int put_entry(sd_bus_message* m, void* self, sd_bus_error* e);
    static int put_credentials(sd_bus_message* m, void* self, sd_bus_error* e);
    static int get_entry(sd_bus_message* m, void* self, sd_bus_error* e);
    static int get_credentials(sd_bus_message* m, void* self, sd_bus_error* e);
    static int dial(sd_bus_message* m, void* self, sd_bus_error* e);
    static int status(sd_bus_message* m, void* self, sd_bus_error* e);
    static int hang_up(sd_bus_message* m, void* self, sd_bus_error* e);
    static int validate_name(sd_bus_message* m, void* self, sd_bus_error* e);
    static int connections(sd_bus_message* m, void* self, sd_bus_error* e);
    static int delete_entry(sd_bus_message* m, void* self, sd_bus_error* e);
    static int error_text(sd_bus_message* m, void* self, sd_bus_error* e);
    static int counters(sd_bus_message* m, void* self, sd_bus_error* e);
    static int reset_counters(sd_bus_message* m, void* self, sd_bus_error* e);
    static int projection(sd_bus_message* m, void* self, sd_bus_error* e);

private:
    // 0 when `uid` may use the entry `name` (nobody owns it yet, or `uid` does), else 5.
    int entry_access(const std::string& name, uid_t uid) const;
    bool owns_connection(RasHandle handle, uid_t uid) const;
    void send_state(const std::string& to, RasHandle handle, const DialNotification& note);
    // Hangs the connection up and forgets it; the code of the hang-up.
    int hang_up_connection(RasHandle handle, int wait_ms, bool events);

    sd_bus* bus_;
    Dialup& dialup_;
    HostJournal& journal_;
    std::map<std::string, uid_t> entry_owners_;
    std::map<RasHandle, Owner> connection_owners_;
};

}  // namespace qor::helper
