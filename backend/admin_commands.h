#pragma once
// The provider's admin commands: accounts, cards, areas, lines, release info and settings.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace qor::backend {

// args: everything after "qor-backend", e.g. {"account", "add", "--db", "f.db", ...}.
// Returns the process exit code; passwords given as "-" are read from `in`; messages go to
// `out` and `err`.
int run_admin_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err);

// The help text of every command.
const char* usage_text();

}  // namespace qor::backend
