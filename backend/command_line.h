#pragma once
// "--name value" and "--flag" arguments of the qor-backend commands.

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::backend {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandLine {
public:
    // `flags` name the options that take no value. Throws UsageError on stray words.
    CommandLine(const std::vector<std::string>& args, const std::set<std::string>& flags);

    bool has(const std::string& name) const { return values_.count(name) != 0; }
    std::string get(const std::string& name, const std::string& fallback = {}) const;
    // Throws UsageError when missing.
    std::string required(const std::string& name) const;
    // Throws UsageError when present but not a whole number in [min, max].
    std::optional<long long> number(const std::string& name, long long min, long long max) const;

private:
    std::map<std::string, std::string> values_;
};

// "YYYY-MM-DD" (UTC midnight at the end of that day) to Unix seconds; throws UsageError.
long long end_of_day_utc(const std::string& date);

}  // namespace qor::backend
