/*
 * parse_dial_scenario splits the content into lines, cuts each line at its first #, and breaks the
 * rest into whitespace-separated words that a LineReader hands out one at a time. The first word
 * chooses between a default line and a per-server line, and read_script turns the remaining words
 * into a ServerScript that starts from the struct's defaults. Any unreadable word raises
 * ScenarioError carrying the 1-based line number. script_for later picks the script by exact
 * server address and falls back to default_script.
 */
#include "sim/sim_dial_scenario.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace qor::sim {

const ServerScript& DialScenario::script_for(const text& server) const {
    const auto it = servers.find(server);
    return it != servers.end() ? it->second : default_script;
}

namespace {

struct LineReader {
    std::vector<std::string> words;
    std::size_t next = 0;
    // 1-based, and used only in error messages.
    int line_number;

    [[noreturn]] void fail(const std::string& what) const {
        throw ScenarioError("dial scenario line " + std::to_string(line_number) + ": " + what);
    }
    bool done() const { return next >= words.size(); }
    std::string word(const char* what) {
        if (done()) {
            fail(std::string("missing ") + what);
        }
        return words[next++];
    }
    // A negative or non-numeric word fails; e.g. `connect -5` fails with "not a number for connect
    // delay: -5".
    std::uint64_t number(const char* what) {
        const std::string w = word(what);
        const auto value = to_int(from_utf8(w));
        if (!value || *value < 0) {
            fail(std::string("not a number for ") + what + ": " + w);
        }
        return static_cast<std::uint64_t>(*value);
    }
};

ServerScript read_script(LineReader& in) {
    ServerScript script;
    const std::string outcome = in.word("outcome");
    if (outcome == "connect") {
        script.outcome = ServerScript::Outcome::Connect;
        // `connect N` sets the same after_ms that the `after` option sets, so a later `after`
        // wins: `connect 2000 after 500` decides at 500 ms.
        script.after_ms = static_cast<std::uint32_t>(in.number("connect delay"));
    } else if (outcome == "fail") {
        script.outcome = ServerScript::Outcome::Fail;
        // A failing script keeps the default 1500 ms delay unless an `after` follows.
        script.error_code = static_cast<int>(in.number("error code"));
    } else if (outcome == "never") {
        script.outcome = ServerScript::Outcome::Never;
    } else {
        in.fail("unknown outcome " + outcome);
    }
    // Options may come in any order and may repeat; each repeat overwrites the earlier value.
    while (!in.done()) {
        const std::string option = in.word("option");
        if (option == "after") {
            script.after_ms = static_cast<std::uint32_t>(in.number("delay"));
        } else if (option == "drop") {
            script.drop_after_ms = static_cast<std::uint32_t>(in.number("drop delay"));
        } else if (option == "user") {
            script.expected_user = from_utf8(in.word("user name"));
        } else if (option == "password") {
            script.expected_password = from_utf8(in.word("password"));
        } else if (option == "rate") {
            const std::string rate = in.word("rate");
            const auto slash = rate.find('/');
            const auto sent = to_int(from_utf8(rate.substr(0, slash)));
            // Without a slash, received stays empty and the line fails: `rate 1500/3000` gives
            // 1500 sent and 3000 received per second, while `rate 1500` is rejected.
            const auto received = slash == std::string::npos
                                      ? std::nullopt
                                      : to_int(from_utf8(rate.substr(slash + 1)));
            if (!sent || !received || *sent < 0 || *received < 0) {
                in.fail("rate must be SENT/RECEIVED: " + rate);
            }
            script.sent_per_second = static_cast<std::uint64_t>(*sent);
            script.received_per_second = static_cast<std::uint64_t>(*received);
        } else if (option == "address") {
            script.client_address = from_utf8(in.word("address"));
        } else {
            in.fail("unknown option " + option);
        }
    }
    return script;
}

}  // namespace

DialScenario parse_dial_scenario(std::string_view content) {
    DialScenario scenario;
    std::istringstream lines{std::string(content)};
    std::string line;
    int line_number = 0;
    while (std::getline(lines, line)) {
        ++line_number;
        // A # starts a comment anywhere on a line, so no word can contain one.
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        LineReader in{{}, 0, line_number};
        std::istringstream words(line);
        for (std::string w; words >> w;) {
            in.words.push_back(w);
        }
        // Blank and comment-only lines are skipped but still counted, so error line numbers match
        // the file.
        if (in.done()) {
            continue;
        }
        const std::string kind = in.word("kind");
        if (kind == "default") {
            scenario.default_script = read_script(in);
        } else if (kind == "server") {
            const text server = from_utf8(in.word("server address"));
            // A repeated server line replaces the earlier script for that address, just as a
            // repeated default line replaces the default.
            scenario.servers[server] = read_script(in);
        } else {
            in.fail("expected 'server' or 'default', found " + kind);
        }
    }
    return scenario;
}

DialScenario load_dial_scenario(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened raises ScenarioError; otherwise its whole content goes to
    // parse_dial_scenario.
    if (!file) {
        throw ScenarioError("cannot read dial scenario " + path);
    }
    std::ostringstream content;
    content << file.rdbuf();
    return parse_dial_scenario(content.str());
}

}  // namespace qor::sim
