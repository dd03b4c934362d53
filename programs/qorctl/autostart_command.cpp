// autostart [on|off]

#include <iostream>

#include "autostart.h"
#include "commands.h"
#include "exit_codes.h"
#include "json_text.h"

namespace qor::ctl {

// Applies on or off when given, then reports the state read back from the file system, so the
// output shows what is really on disk. Any exception from the path lookup or the write ends in
// kFailed.
int run_autostart(const CtlOptions& options) {
    try {
        const std::string path = autostart_entry_path();
        if (options.autostart) {
            set_autostart(path, *options.autostart);
        }
        const bool on = autostart_enabled(path);
        if (options.json) {
            std::cout << JsonObject().add("autostart", on).add("entry", path).str() << "\n";
        } else {
            std::cout << (on ? "on" : "off") << "\n";
        }
        return kOk;
    } catch (const std::exception& e) {
        std::cerr << "qorctl: " << e.what() << "\n";
        return kFailed;
    }
}

}  // namespace qor::ctl
