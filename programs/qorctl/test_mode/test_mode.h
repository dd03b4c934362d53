#pragma once
// `qorctl test`: the client driven for the test suites, without a window and without the user's
// settings. `dial` dials one entry through the dial-up service and prints each event; `connect`
// runs the main window's own login and connect procedure and prints what the window shows;
// `restore` only puts back what a killed run left on the host. Their options and printed lines
// are what the QEMU suite and CTest parse, so they keep their shape.

namespace qor::test_mode {

// `argv` after "test". Returns the process exit status of the command it runs.
int run_test_mode(int argc, char** argv);

}  // namespace qor::test_mode
