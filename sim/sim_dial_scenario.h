#pragma once
// How the simulated remote-access service answers dials to one server address, and the small
// text format the demo and tests load such scripts from:
//
//   # comment
//   default connect 1500
//   server 10.0.0.1 connect 2000 drop 600000 user bob password s3cret rate 1500/3000 address
//   172.16.0.5 server 10.0.0.2 fail 691 after 1500 server 10.0.0.3 never
//
// Outcomes: `connect N` (connected after N ms), `fail C after N` (error code C after N ms),
// `never` (stays undecided). Options: `drop T` (connection drops T ms after it came up), `user U
// password P` (other credentials fail with 691), `rate S/R` (bytes sent/received per second),
// `address A` (client address of the projection).

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "util/text.h"

namespace qor::sim {

struct ServerScript {
    enum class Outcome { Connect, Fail, Never };
    Outcome outcome = Outcome::Connect;
    std::uint32_t after_ms = 1500;
    int error_code = 0;
    std::optional<std::uint32_t> drop_after_ms;
    std::optional<text> expected_user;
    std::optional<text> expected_password;
    std::uint64_t sent_per_second = 1500;
    std::uint64_t received_per_second = 6000;
    text client_address = u"172.16.0.2";
};

struct DialScenario {
    ServerScript default_script;
    std::map<text, ServerScript> servers;

    const ServerScript& script_for(const text& server) const;
};

struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ScenarioError naming the line and the word it could not read.
DialScenario parse_dial_scenario(std::string_view content);
DialScenario load_dial_scenario(const std::string& path);

}  // namespace qor::sim
