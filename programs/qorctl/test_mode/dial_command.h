#pragma once
// `qorctl test dial`: writes an entry, dials it through the dial-up service on a real-time event
// loop and reports every event as a line (dial_session.h), until the hold time is over, the dial
// ends or SIGINT, SIGTERM or SIGHUP hangs up.

namespace qor::test_mode {

// `argv` after the subcommand. Returns the process exit status (ExitStatus of dial_session.h).
int run_dial(int argc, char** argv);

}  // namespace qor::test_mode
