#pragma once
// `qorctl test connect`: the client's own connect procedure without a window. It logs in to the
// back end, picks an area and a line as the user would in the main window, presses Connect, and
// reports what the window would show until it disconnects again.

namespace qor::test_mode {

// `argv` after the subcommand. Returns the process exit status.
int run_connect(int argc, char** argv);
const char* connect_usage();

}  // namespace qor::test_mode
