/*
 * Implements the admin command line. run_admin_command joins the first two words into a command,
 * hands the rest to a CommandLine and dispatches to one handler. Each handler validates its
 * options, opens the database named by --db, creates the schema and writes through the store
 * functions. Passwords may come from standard input. Usage mistakes throw UsageError and end with
 * exit code 2, other exceptions with 1, and success with 0 after a one-line report on out.
 */
#include "backend/admin_commands.h"

#include <ctime>
#include <fstream>
#include <istream>
#include <sstream>

#include "backend/accounts.h"
#include "backend/cards.h"
#include "backend/catalogue.h"
#include "backend/command_line.h"
#include "backend/route_sets.h"
#include "backend/schema.h"
#include "backend/settings.h"
#include "backend/traditional_names.h"
#include "util/text.h"

namespace qor::backend {

namespace {

constexpr long long kSecondsPerDay = 86400;

// Wall-clock Unix seconds, the same scale as expires_at.
long long now_seconds() {
    return static_cast<long long>(std::time(nullptr));
}

// "-" reads the password from the next input line, so that it stays out of the process list.
std::string password_option(const CommandLine& cl, const std::string& name, std::istream& in) {
    std::string value = cl.required(name);
    if (value == "-") {
        // An exhausted input stream is a usage error rather than an empty password.
        if (!std::getline(in, value)) {
            throw UsageError("--" + name + " -: no line to read on standard input");
        }
        // Strips a Windows line ending, so a password piped from a CRLF file does not end in a
        // carriage return.
        if (!value.empty() && value.back() == '\r') {
            value.pop_back();
        }
    }
    return value;
}

int account_add(const CommandLine& cl, std::istream& in, std::ostream& out) {
    NewAccount a;
    a.user_name = cl.required("user");
    a.password = password_option(cl, "password", in);
    if (!valid_user_name(a.user_name)) {
        throw UsageError("user names are 1 to 32 letters and digits");
    }
    if (a.password.empty()) {
        throw UsageError("the password must not be empty");
    }
    const long long now = now_seconds();
    // An explicit --expires date wins over --days; otherwise the default is 30 days, and --days 7
    // gives now + 604800 seconds.
    if (cl.has("expires")) {
        a.expires_at = end_of_day_utc(cl.get("expires"));
    } else {
        a.expires_at = now + cl.number("days", 0, 36500).value_or(30) * kSecondsPerDay;
    }
    a.free_test = cl.has("free-test");
    a.disabled = cl.has("disabled");
    // The range is 1 to 1000, and the default is one session online.
    a.max_online = static_cast<int>(cl.number("max-online", 1, 1000).value_or(1));
    sqlite::Database db = open_database(cl.required("db"));
    // Creating the schema before each write lets a command run against a new, empty database file.
    create_schema(db);
    // A taken name is only found here, after hashing, because add_account detects the conflict
    // inside its insert.
    if (add_account(db, a, now) != AddAccountResult::added) {
        throw UsageError("an account named " + a.user_name + " exists already");
    }
    out << "account " << a.user_name << " added\n";
    return 0;
}

int card_add(const CommandLine& cl, std::istream& in, std::ostream& out) {
    NewCard c;
    c.number = cl.required("number");
    c.password = password_option(cl, "password", in);
    c.days = static_cast<int>(cl.number("days", 1, 36500).value_or(30));
    if (cl.has("valid-until")) {
        c.valid_until = end_of_day_utc(cl.get("valid-until"));
    }
    // The client's top-up window refuses anything shorter, so such a card could never be used.
    if (from_utf8(c.number).size() < 18 || from_utf8(c.password).size() < 12 ||
        c.number.find_first_of(" \t\r\n") != std::string::npos ||
        c.password.find_first_of(" \t\r\n") != std::string::npos) {
        throw UsageError(
            "card numbers have at least 18 characters and card passwords 12, "
            "without spaces");
    }
    sqlite::Database db = open_database(cl.required("db"));
    create_schema(db);
    if (!add_card(db, c)) {
        throw UsageError("a card numbered " + c.number + " exists already");
    }
    out << "card " << c.number << " added\n";
    return 0;
}

int area_add(const CommandLine& cl, std::ostream& out) {
    Area a{cl.required("name"), cl.get("name-en"), cl.get("name-tw")};
    // Without --name-tw, the traditional form is derived from the simplified name.
    if (a.name_tw.empty()) {
        a.name_tw = traditional_name(a.name);
    }
    sqlite::Database db = open_database(cl.required("db"));
    create_schema(db);
    add_area(db, a);
    out << "area " << a.name << " added\n";
    return 0;
}

Line line_from(const CommandLine& cl) {
    Line l;
    l.area = cl.required("area");
    l.name = cl.required("name");
    l.name_en = cl.get("name-en");
    l.name_tw = cl.get("name-tw");
    if (l.name_tw.empty()) {
        l.name_tw = traditional_name(l.name);
    }
    l.server = cl.required("server");
    // Defaults are rate "100%", L2TP off and info mode own; an unknown --info value is a usage
    // error.
    l.online_rate = cl.get("rate", "100%");
    l.l2tp = static_cast<int>(cl.number("l2tp", 0, 1).value_or(0));
    l.type_code = cl.required("type");
    const auto mode = parse_info_mode(cl.get("info", "own"));
    if (!mode) {
        throw UsageError("--info is own, handout or user-only");
    }
    l.info_mode = *mode;
    l.dial_user = cl.get("dial-user");
    l.dial_pass = cl.get("dial-pass");
    return l;
}

std::vector<std::string> tab_fields(const std::string& row) {
    std::vector<std::string> out;
    std::stringstream ss(row);
    std::string f;
    // std::getline splits on tabs, keeping empty fields between tabs but dropping a trailing empty
    // one, so "a\t\tb" gives three fields and "a\tb\t" gives two.
    while (std::getline(ss, f, '\t')) {
        out.push_back(f);
    }
    return out;
}

// One line per row: area, name, English name, server, rate, L2TP flag, type code, and
// optionally info mode, dial user, dial password; tab-separated.
int line_import(const CommandLine& cl, std::ostream& out) {
    std::ifstream in(cl.required("file"));
    if (!in) {
        throw UsageError("cannot read " + cl.get("file"));
    }
    std::vector<Line> lines;
    std::string row;
    while (std::getline(in, row)) {
        if (!row.empty() && row.back() == '\r') {
            row.pop_back();
        }
        // Blank rows and rows starting with # are skipped.
        if (row.empty() || row[0] == '#') {
            continue;
        }
        // Rows are fully parsed before the database is opened, so one short row aborts the import
        // with nothing written.
        const auto f = tab_fields(row);
        if (f.size() < 7) {
            throw UsageError("line " + std::to_string(lines.size() + 1) +
                             " of the file has fewer than 7 fields");
        }
        Line l;
        l.area = f[0];
        l.name = f[1];
        l.name_en = f[2];
        // The traditional name is always derived, since the file has no column for it.
        l.name_tw = traditional_name(l.name);
        l.server = f[3];
        l.online_rate = f[4];
        l.l2tp = f[5] == "1" ? 1 : 0;
        l.type_code = f[6];
        if (f.size() > 7) {
            // An unreadable info mode falls back to own here, unlike line add, which refuses it.
            l.info_mode = parse_info_mode(f[7]).value_or(InfoMode::own);
        }
        l.dial_user = f.size() > 8 ? f[8] : "";
        l.dial_pass = f.size() > 9 ? f[9] : "";
        lines.push_back(std::move(l));
    }
    sqlite::Database db = open_database(cl.required("db"));
    create_schema(db);
    // All rows go to add_lines in one call.
    add_lines(db, lines);
    out << lines.size() << " lines imported\n";
    return 0;
}

int release_set(const CommandLine& cl, std::ostream& out) {
    sqlite::Database db = open_database(cl.required("db"));
    create_schema(db);
    // Only the options given are written, all in one transaction.
    sqlite::Transaction tx(db);
    if (cl.has("version")) {
        set_setting(db, kLatestVersion, cl.get("version"));
    }
    if (cl.has("mode")) {
        set_setting(db, kUpdateMode, cl.get("mode"));
    }
    if (cl.has("url")) {
        set_setting(db, kDownloadUrl, cl.get("url"));
    }
    tx.commit();
    out << "release info saved\n";
    return 0;
}

std::string checked_config_value(const std::string& key, const std::string& value) {
    // These characters are refused for every key.
    if (value.find_first_of("|()\r\n") != std::string::npos) {
        throw UsageError("setting values must not contain | ( ) or line breaks");
    }
    if (key == "changeip") {
        if (value != "on" && value != "off") {
            throw UsageError("changeip is on or off");
        }
        // changeip is stored as "2" for on and "1" for off.
        return value == "on" ? "2" : "1";
    }
    if (key == "registration") {
        if (value != "open" && value != "stopped") {
            throw UsageError("registration is open or stopped");
        }
        return value;
    }
    if (key == "trial-days") {
        // trial-days goes through a one-off CommandLine's number check with the range 0 to 3650;
        // the text itself is stored unchanged.
        CommandLine one({"--v", value}, {});
        one.number("v", 0, 3650);
    }
    return value;
}

int config_set(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() < 2) {
        throw UsageError("config set KEY VALUE --db FILE");
    }
    const std::string key = args[0];
    std::string stored_key;
    // Public setting names map to the stored keys, and any other name is refused before the value
    // is checked.
    if (key == "changeip") {
        stored_key = kChangeIp;
    } else if (key == "bypass") {
        stored_key = kBypass;
    } else if (key == "registration") {
        stored_key = kRegistration;
    } else if (key == "account-host") {
        stored_key = kAccountHost;
    } else if (key == "trial-days") {
        stored_key = kTrialDays;
    } else {
        throw UsageError("unknown setting " + key);
    }
    const std::string value = checked_config_value(key, args[1]);
    // Arguments after KEY and VALUE are parsed as options, which supply --db.
    CommandLine cl(std::vector<std::string>(args.begin() + 2, args.end()), {});
    sqlite::Database db = open_database(cl.required("db"));
    create_schema(db);
    sqlite::Transaction tx(db);
    set_setting(db, stored_key, value);
    tx.commit();
    out << key << " set\n";
    return 0;
}

int route_set_import(const CommandLine& cl, std::ostream& out, std::ostream& err) {
    const std::string name = cl.required("name");
    // The set name may not be empty, contain brackets or line breaks, or equal the reserved name
    // 全局加速.
    if (name.empty() || name.find_first_of("[]\r\n") != std::string::npos || name == "全局加速") {
        throw UsageError("a set name is not empty, has no [ ] or line breaks and is not 全局加速");
    }
    std::ifstream in(cl.required("file"));
    if (!in) {
        throw UsageError("cannot read " + cl.get("file"));
    }
    const NetworkFile file = read_network_file(in);
    // Entries the reader skipped are reported on err, and the import still goes ahead with the
    // rest.
    for (const auto& skipped : file.skipped) {
        err << "qor-backend: skipped " << skipped << "\n";
    }
    sqlite::Database db = open_database(cl.required("db"));
    create_schema(db);
    // The file's networks replace those of the named set.
    replace_route_set(db, name, file.routes);
    out << "route set " << name << ": " << file.routes.size() << " networks\n";
    return 0;
}

int route_set_remove(const CommandLine& cl, std::ostream& out) {
    sqlite::Database db = open_database(cl.required("db"));
    create_schema(db);
    if (!remove_route_set(db, cl.required("name"))) {
        // A missing set throws std::invalid_argument rather than UsageError, so it exits with 1.
        throw std::invalid_argument("no route set named \"" + cl.get("name") + "\"");
    }
    out << "route set removed\n";
    return 0;
}

}  // namespace

int run_admin_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err) {
    try {
        if (args.size() < 2) {
            throw UsageError("unknown command; see qor-backend help");
        }
        // Commands are two words, e.g. "route-set import"; fewer than two arguments is a usage
        // error.
        const std::string command = args[0] + " " + args[1];
        const std::vector<std::string> rest(args.begin() + 2, args.end());
        if (command == "config set") {
            return config_set(rest, out);
        }
        if (command == "account add") {
            return account_add(CommandLine(rest, {"free-test", "disabled"}), in, out);
        }
        if (command == "card add") {
            return card_add(CommandLine(rest, {}), in, out);
        }
        if (command == "area add") {
            return area_add(CommandLine(rest, {}), out);
        }
        if (command == "line add") {
            // line add parses the same arguments twice, once for --db and once for the line
            // fields.
            sqlite::Database db = open_database(CommandLine(rest, {}).required("db"));
            create_schema(db);
            add_line(db, line_from(CommandLine(rest, {})));
            out << "line added\n";
            return 0;
        }
        if (command == "line import") {
            return line_import(CommandLine(rest, {}), out);
        }
        if (command == "route-set import") {
            return route_set_import(CommandLine(rest, {}), out, err);
        }
        if (command == "route-set remove") {
            return route_set_remove(CommandLine(rest, {}), out);
        }
        if (command == "release set") {
            return release_set(CommandLine(rest, {}), out);
        }
        throw UsageError("unknown command " + command + "; see qor-backend help");
    } catch (const UsageError& e) {
        err << "qor-backend: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        err << "qor-backend: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace qor::backend
