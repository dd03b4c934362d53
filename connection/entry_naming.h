#pragma once
// Names made from the local clock: the temporary phonebook entry's name, the connection
// identifier sent with the status reports, and the connect time as a day count.

#include <cstdint>
#include <functional>

#include "util/text.h"

namespace qor {

// Month and day with 2 digits, hour, minute and second without leading zeros, milliseconds with
// at least 2 digits: 5 March 09:07:03.045 gives "030597345".
text make_entry_name(std::int64_t local_wall_ms);

// Year (4 digits) followed by the entry name's fields, then 8 digits from `random_digit` (each
// 0 to 9).
text make_unique_id(std::int64_t local_wall_ms, const std::function<int()>& random_digit);

// Days since 1899-12-30, local time (the day count connect times are kept in).
double to_day_count(std::int64_t local_wall_ms);

// A uniform decimal digit from the standard library's generator.
int standard_random_digit();

}  // namespace qor
