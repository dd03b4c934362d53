/*
 * Seeds a database with demo accounts, prepaid cards, areas, lines, one route set and a few
 * settings, and prints what was seeded. All of it comes from constant tables whose times are
 * counted in days from the now passed in. seed_demo treats the "demo" account as a marker: if it
 * exists, nothing is written. Otherwise each table goes in through the ordinary add functions, so
 * the same checks and uniqueness rules apply. describe_demo prints from the same tables, so the
 * listing always matches what seeding wrote.
 */
#include "backend/demo_data.h"

#include "backend/accounts.h"
#include "backend/cards.h"
#include "backend/catalogue.h"
#include "backend/route_sets.h"
#include "backend/settings.h"
#include "backend/traditional_names.h"

namespace qor::backend {

namespace {

constexpr std::int64_t kDay = 86400;

struct DemoAccount {
    const char* name;
    const char* password;
    // A negative count gives an expiry in the past: -10 becomes now - 864000.
    std::int64_t days_left;
    bool free_test;
    int max_online;
    bool disabled;
    // Used only by describe_demo's printout.
    const char* shows;
};

const DemoAccount kAccounts[] = {
    {"demo", "demo123", 365, false, 2, false, "a normal account, two computers online"},
    {"single", "single123", 30, false, 1, false, "one computer online: a second is over the limit"},
    {"fewdays", "fewdays123", 2, false, 1, false, "two days left: the expiry reminder"},
    {"trial", "trial123", 1, true, 1, false, "a free test account still running"},
    {"expired", "expired123", -10, false, 1, false, "expire"},
    {"usedup", "usedup123", -1, true, 1, false, "useup"},
    {"blocked", "blocked123", 30, false, 1, true, "error (account disabled)"},
};

struct DemoCard {
    const char* number;
    const char* password;
    int days;
    std::int64_t valid_days;  // 0: no end; negative: ended that many days ago
    bool spent;
    const char* shows;
};

const DemoCard kCards[] = {
    {"100000000000000001", "cardpass0001", 30, 0, false, "ok (30 days)"},
    {"100000000000000002", "cardpass0002", 90, 365, false, "ok (90 days)"},
    {"100000000000000003", "cardpass0003", 30, -5, false, "3: card expired"},
    {"100000000000000004", "cardpass0004", 30, 0, true, "2: card already used"},
};

struct DemoArea {
    const char* name;
    const char* name_en;
};

const DemoArea kAreas[] = {
    {"中转加速", "Relay acceleration"},
    {"电信线路", "China Telecom"},
    {"网通线路", "China Netcom"},
    {"海外线路", "Overseas"},
};

struct DemoLine {
    const char* area;
    const char* name;
    const char* name_en;
    const char* server;
    const char* rate;
    int l2tp;
    const char* type;
    InfoMode info;
    const char* dial_user;
    const char* dial_pass;
};

// Every row must pass check_line. Handout rows carry both a user and a password, and user_only
// rows carry a pattern containing {user}. In "zj\\{user}" the pattern itself holds one literal
// backslash.
const DemoLine kLines[] = {
    {"中转加速", "上海中转1号", "Shanghai relay 1", "127.0.0.11", "35%", 1, "2", InfoMode::handout,
     "relay01", "Rly01-pass"},
    {"中转加速", "广州中转2号", "Guangzhou relay 2", "127.0.0.12", "62%", 0, "0",
     InfoMode::user_only, "zj\\{user}", ""},
    {"中转加速", "北京中转3号", "Beijing relay 3", "127.0.0.13", "18%", 1, "8", InfoMode::own, "",
     ""},
    {"电信线路", "江苏电信", "Jiangsu Telecom", "127.0.0.21", "47%", 1, "1", InfoMode::own, "", ""},
    {"电信线路", "浙江电信", "Zhejiang Telecom", "127.0.0.22", "71%", 0, "3", InfoMode::own, "",
     ""},
    {"电信线路", "广东电信", "Guangdong Telecom", "127.0.0.23", "88%", 1, "4", InfoMode::own, "",
     ""},
    {"网通线路", "山东网通", "Shandong Netcom", "127.0.0.31", "25%", 0, "5", InfoMode::own, "", ""},
    {"网通线路", "河北网通", "Hebei Netcom", "127.0.0.32", "54%", 1, "6", InfoMode::own, "", ""},
    {"网通线路", "辽宁网通", "Liaoning Netcom", "127.0.0.33", "39%", 0, "7", InfoMode::own, "", ""},
    {"海外线路", "香港 HK-1", "Hong Kong HK-1", "127.0.0.41", "66%", 1, "2", InfoMode::handout,
     "hk1user", "Hk1-Secret"},
    {"海外线路", "日本东京", "Tokyo Japan", "127.0.0.42", "12%", 1, "2", InfoMode::user_only,
     "jp-{user}", ""},
    {"海外线路", "美国洛杉矶", "Los Angeles USA", "127.0.0.43", "9%", 0, "1", InfoMode::own, "",
     ""},
};

}  // namespace

bool seed_demo(sqlite::Database& db, std::int64_t now) {
    if (find_account(db, "demo")) {
        return false;
    }
    for (const auto& a : kAccounts) {
        NewAccount n;
        n.user_name = a.name;
        n.password = a.password;
        // Worked example: with days_left 2 the account expires at now + 172800.
        n.expires_at = now + a.days_left * kDay;
        n.free_test = a.free_test;
        n.max_online = a.max_online;
        n.disabled = a.disabled;
        n.email = std::string(a.name) + "@example.com";
        add_account(db, n, now);
    }
    for (const auto& c : kCards) {
        NewCard n{c.number, c.password, c.days, std::nullopt};
        // A valid_days of 0 leaves valid_until empty, so the card never expires. The value -5
        // gives now - 432000, which is already past, so top_up answers card_expired.
        if (c.valid_days != 0) {
            n.valid_until = now + c.valid_days * kDay;
        }
        add_card(db, n);
        if (c.spent) {
            // A spent card is marked by setting used_at alone, without used_by. top_up treats any
            // non-null used_at as spent.
            sqlite::Transaction tx(db);
            db.prepare("UPDATE cards SET used_at = ?1 WHERE number = ?2")
                .bind(1, now)
                .bind(2, c.number)
                .run();
            tx.commit();
        }
    }
    for (const auto& a : kAreas) {
        // The English name comes from the table and the Traditional name from traditional_name.
        add_area(db, Area{a.name, a.name_en, traditional_name(a.name)});
    }
    std::vector<Line> lines;
    for (const auto& l : kLines) {
        lines.push_back(Line{l.area, l.name, l.name_en, traditional_name(l.name), l.server, l.rate,
                             l.l2tp, l.type, l.info, l.dial_user, l.dial_pass});
    }
    // All lines go in through one add_lines call, so they are written together or not at all, and
    // the catalogue version is bumped once.
    add_lines(db, lines);
    // A small set for the mode selector; the documentation networks lead nowhere real.
    replace_route_set(db, "演示直连",
                      {{"192.0.2.0", "255.255.255.0"},
                       {"198.51.100.0", "255.255.255.0"},
                       {"203.0.113.0", "255.255.255.0"}});
    // The four settings are written in one transaction.
    sqlite::Transaction tx(db);
    set_setting(db, kChangeIp, "2");
    set_setting(db, kRegistration, "open");
    set_setting(db, kLatestVersion, "6.6");
    set_setting(db, kUpdateMode, "1");
    tx.commit();
    return true;
}

void describe_demo(std::ostream& out) {
    out << "Accounts (name / password: what it shows):\n";
    for (const auto& a : kAccounts) {
        out << "  " << a.name << " / " << a.password << ": " << a.shows << "\n";
    }
    out << "Cards (number / password: top-up reply):\n";
    for (const auto& c : kCards) {
        out << "  " << c.number << " / " << c.password << ": " << c.shows << "\n";
    }
    out << "Route set: 演示直连 (three documentation networks)\n";
}

}  // namespace qor::backend
