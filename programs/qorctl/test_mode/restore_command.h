#pragma once
// `qorctl test restore`: only what a start of the client does to the host before anything else,
// for a run that was killed: every change its journal still names is undone (the dial it left is
// ended and its files removed among them). Nothing logs in or dials, so the host can be compared
// with its state before the killed run.

namespace qor::test_mode {

// Returns 0 when nothing stays written down, 4 when some change could not be undone.
int run_restore();
const char* restore_usage();

}  // namespace qor::test_mode
