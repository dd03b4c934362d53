// The help text of qor-backend.
#include "backend/admin_commands.h"

namespace qor::backend {

// Returns a pointer to a string literal, which has static storage, so it stays valid for the whole
// run, needs no freeing and is the same text on every call.
const char* usage_text() {
    // This is a raw string literal, so line breaks, indentation, quotes and braces such as {user}
    // reach the output exactly as typed, with no escapes to interpret. The text ends with a
    // newline after the last config line. Square brackets mark optional arguments, and a bar
    // separates alternatives, as in --days N | --expires YYYY-MM-DD or on|off.
    return R"(qor-backend: the reference back end of qorclient

  serve --db FILE [--listen 127.0.0.1:PORT] [--deployment FILE] [--port-file FILE] [--threads N]
      Serves the client's pages. Port 0 picks a free port; the port is printed and written to
      --port-file. SIGINT or SIGTERM stops the server.
  seed-demo --db FILE
      Fills FILE with the demo data set (log in as demo / demo123).

  Passwords given as "-" are read from the next line of standard input.

  account add --db FILE --user NAME --password PASS [--days N | --expires YYYY-MM-DD]
              [--free-test] [--max-online N] [--disabled]
  card add --db FILE --number NUMBER --password PASS [--days N] [--valid-until YYYY-MM-DD]
  area add --db FILE --name NAME [--name-en NAME] [--name-tw NAME]
  line add --db FILE --area AREA --name NAME [--name-en NAME] [--name-tw NAME] --server ADDR
           [--rate TEXT] [--l2tp 0|1] --type CODE [--info own|handout|user-only]
           [--dial-user USER] [--dial-pass PASS]
      --info says how the line-information page answers: own (use the account's credentials),
      handout (hand out --dial-user / --dial-pass), user-only (hand out --dial-user, where
      {user} stands for the account's name, with the account's password).
  line import --db FILE --file TSV
      Tab-separated rows: area, name, English name, server, rate, L2TP, type
      [, info, dial user, dial password].
  route-set import --db FILE --name NAME --file NETWORKS
      Replaces (or adds) the route set NAME, which the client keeps on the local gateway. One
      network a line: 198.51.100.0/24, "198.51.100.0 255.255.255.0" or 198.51.100.0|255.255.255.0;
      "#" starts a comment. Bad lines and networks past the 2000th are skipped and listed.
  route-set remove --db FILE --name NAME
  release set --db FILE [--version V] [--mode M] [--url URL]
  config set changeip on|off --db FILE
  config set bypass ADDRESS --db FILE
  config set registration open|stopped --db FILE
  config set account-host HOST:PORT --db FILE
  config set trial-days N --db FILE
)";
}

}  // namespace qor::backend
