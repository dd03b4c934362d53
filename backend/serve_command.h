#pragma once
// "qor-backend serve": runs the server until SIGINT or SIGTERM.

#include <string>
#include <vector>

namespace qor::backend {

int run_serve_command(const std::vector<std::string>& args);

}  // namespace qor::backend
