/*
 * Turns local wall-clock milliseconds into the date and time fields that entry names and
 * connection identifiers are built from, and into a day count. The civil date is found by counting
 * days from an epoch that starts in March, so each leap day falls at the end of its year. The
 * remainder of the day is split into hours down to milliseconds.
 */
#include "connection/entry_naming.h"

#include <random>

namespace qor {

namespace {

struct CivilTime {
    long long year;
    unsigned month, day, hour, minute, second, millisecond;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
CivilTime civil_from_ms(std::int64_t ms) {
    long long days = ms / 86400000;
    long long rest = ms % 86400000;
    // This is floor division: -1 ms gives day -1 with a rest of 86399999, which is 23:59:59.999 on
    // the previous day rather than a negative time.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    // Adding 719468 moves day 0 from 1970-01-01 to 0000-03-01, so each 146097-day era of 400 years
    // begins on 1 March.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    const auto r = static_cast<unsigned>(rest);
    return {year, month, day, r / 3600000, r / 60000 % 60, r / 1000 % 60, r % 1000};
}

text padded(unsigned value, std::size_t digits) {
    text s = to_text(value);
    while (s.size() < digits) {
        s.insert(s.begin(), u'0');
    }
    return s;
}

text time_fields(const CivilTime& t) {
    return padded(t.month, 2) + padded(t.day, 2) + to_text(t.hour) + to_text(t.minute) +
           to_text(t.second) + padded(t.millisecond, 2);
}

}  // namespace

text make_entry_name(std::int64_t local_wall_ms) {
    return time_fields(civil_from_ms(local_wall_ms));
}

text make_unique_id(std::int64_t local_wall_ms, const std::function<int()>& random_digit) {
    const CivilTime t = civil_from_ms(local_wall_ms);
    text id = padded(static_cast<unsigned>(t.year), 4) + time_fields(t);
    for (int i = 0; i < 8; ++i) {
        const int digit = random_digit ? random_digit() : standard_random_digit();
        // Any int is mapped to a decimal digit: 13 gives 3 and -3 gives 7.
        id += static_cast<char16_t>(u'0' + (digit % 10 + 10) % 10);
    }
    return id;
}

double to_day_count(std::int64_t local_wall_ms) {
    // 25569 is the day count of 1970-01-01, so 0 ms gives 25569.0 and noon of that day gives
    // 25569.5.
    return static_cast<double>(local_wall_ms) / 86400000.0 + 25569.0;
}

int standard_random_digit() {
    // The generator is seeded once per thread on first use, and later calls continue the same
    // sequence.
    static thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 9)(generator);
}

}  // namespace qor
