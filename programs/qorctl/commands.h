#pragma once
// The qorctl commands. Each returns the process's exit status (exit_codes.h); data goes to
// standard output, the client's own messages and errors to standard error.

#include "ctl_options.h"
#include "wire/deployment.h"

namespace qor::ctl {

// login, areas, lines, ping: log in, do one thing, end.
int run_catalogue_command(const CtlOptions& options, const Deployment& deployment);
// connect: stays in the foreground while the connection is up.
int run_connect(const CtlOptions& options, const Deployment& deployment);
// status, disconnect: ask the running connect.
int run_status(const CtlOptions& options);
int run_disconnect(const CtlOptions& options);
// autostart [on|off]: the desktop client's entry in the session's autostart folder.
int run_autostart(const CtlOptions& options);

}  // namespace qor::ctl
