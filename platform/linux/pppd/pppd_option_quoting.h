#pragma once
// pppd reads its options files as words split on white space, with double and single quotes,
// backslash escapes and '#' comments, and runs the `pty` option through a shell. Every value
// the client puts into such a file comes from the user or the network, so it is either quoted
// into exactly one word or refused here.

#include <optional>
#include <string>

#include "util/text.h"

namespace qor::linux_impl {

// pppd keeps names and secrets in buffers of 256 bytes; longer values would be cut silently.
inline constexpr std::size_t kMaxPppdValue = 255;

// One double-quoted word that pppd reads back as exactly `value` (UTF-8). Nothing when the
// value holds a control character (CR, LF, NUL, ...) or is empty or too long.
std::optional<std::string> quote_pppd_word(text_view value);

// An IPv4 address in plain dotted form (four decimal numbers, no leading zeros) or a DNS host
// name that the resolver cannot mistake for an address: the only server values that may reach
// the shell that runs the `pty` command.
bool is_safe_host(text_view host);

// Four decimal numbers 0-255 joined by dots, without leading zeros (which the resolver would read
// as octal): the only address form that reaches pppd or the system.
bool is_dotted_ipv4(std::string_view address);

// Entry names become file names and pppd link names: letters, digits, '.', '_' and '-', not
// starting with '.' or '-', at most 64 characters.
bool is_safe_entry_name(text_view name);

// A path for a file pppd or xl2tpd is told to read: absolute, made of the entry-name
// characters and '/' only (so it needs no quoting in either program's files).
bool is_plain_path(std::string_view path);

}  // namespace qor::linux_impl
