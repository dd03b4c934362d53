#pragma once
// What the monitoring shows: the text of a dial-up error code and the traffic and online-time
// line of a running connection.

#include <cstdint>

#include "ui/languages.h"

namespace qor {

// A dial's state that ends it with an error.
inline bool is_dial_error(int state) {
    return state >= 602 && state <= 1000;
}

// The text of a dial-up error code from 602 to 1000.
const TextPair& dial_error_text(int code);

// Whole kilobytes: bytes × 0.001 rounded to the nearest integer (ties to even).
long long kilobytes(std::uint64_t bytes);

// "hh:mm:ss" of the time of day of `elapsed_ms` (hours start again at 00 after a day).
text online_time(long long elapsed_ms);

}  // namespace qor
