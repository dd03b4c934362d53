/*
 * Parses "--name value" and "--flag" words into a name-to-value map that the getters read, storing
 * each flag as "1". A repeated option keeps its last value. end_of_day_utc turns a date into the
 * Unix second that starts the following day.
 */
#include "backend/command_line.h"

#include <ctime>

namespace qor::backend {

CommandLine::CommandLine(const std::vector<std::string>& args, const std::set<std::string>& flags) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Rejects a bare "--" and any word not starting with "--"; a value consumed through ++i
        // below is never tested against this rule.
        if (a.rfind("--", 0) != 0 || a.size() < 3) {
            throw UsageError("unexpected argument: " + a);
        }
        const std::string name = a.substr(2);
        if (flags.count(name) != 0) {
            values_[name] = "1";
            continue;
        }
        if (i + 1 >= args.size()) {
            throw UsageError("missing value for " + a);
        }
        values_[name] = args[++i];
    }
}

std::string CommandLine::get(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

std::string CommandLine::required(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) {
        throw UsageError("--" + name + " is required");
    }
    return it->second;
}

std::optional<long long> CommandLine::number(const std::string& name, long long min,
                                             long long max) const {
    auto it = values_.find(name);
    if (it == values_.end()) {
        return std::nullopt;
    }
    std::size_t used = 0;
    long long n = 0;
    try {
        // Text with no digits and out-of-range numbers both throw here and are treated as used ==
        // 0. Trailing text such as "12x" leaves used short of the size and is refused.
        n = std::stoll(it->second, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != it->second.size() || n < min || n > max) {
        throw UsageError("--" + name + " must be a whole number from " + std::to_string(min) +
                         " to " + std::to_string(max));
    }
    return n;
}

long long end_of_day_utc(const std::string& date) {
    std::tm tm{};
    const char* end = strptime(date.c_str(), "%Y-%m-%d", &tm);
    // A non-null end that is not the terminator means text follows the date, which is refused.
    if (end == nullptr || *end != '\0') {
        throw UsageError("dates are written YYYY-MM-DD: " + date);
    }
    // timegm reads tm as UTC, so adding 86400 to that midnight gives the first second of the next
    // day.
    return static_cast<long long>(timegm(&tm)) + 86400;
}

}  // namespace qor::backend
