/*
 * Turns the argument list into a map from flag to text once, in the constructor, and answers typed
 * queries from it. Unknown options and missing or unwanted values stop construction with
 * UsageError, while numeric text is checked only when Integer or Number asks for it. An absent
 * flag returns the caller's fallback without a range check.
 */
#include "cli/Flags.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace Tarnwick {

Flags::Flags(const std::vector<std::string>& args, const std::vector<std::string>& valueFlags,
             const std::vector<std::string>& switches) {
    auto known = [](const std::vector<std::string>& list, const std::string& f) {
        return std::find(list.begin(), list.end(), f) != list.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool inlineValue = false;
        // Only the first equals sign splits, so "--name=a=b" gives the value "a=b".
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            inlineValue = true;
        }
        if (known(switches, a)) {
            if (inlineValue) throw UsageError(a + " takes no value");
            values_[a] = "";
        } else if (known(valueFlags, a)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
                // Takes the next argument as it stands, even one starting with dashes, and steps
                // past it so it is not parsed as a flag.
                value = args[++i];
            }
            // A repeated flag keeps its last value.
            values_[a] = value;
        } else {
            throw UsageError("unknown option '" + a + "'");
        }
    }
}

std::string Flags::String(const std::string& flag, const std::string& fallback) const {
    auto it = values_.find(flag);
    return it == values_.end() ? fallback : it->second;
}

long long Flags::Integer(const std::string& flag, long long fallback, long long min, long long max) const {
    auto it = values_.find(flag);
    if (it == values_.end()) return fallback;
    const std::string& s = it->second;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // must be wiped first.
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno == ERANGE || v < min || v > max)
        throw UsageError(flag + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not '" + s + "'");
    return v;
}

double Flags::Number(const std::string& flag, double fallback, double min, double max) const {
    auto it = values_.find(flag);
    if (it == values_.end()) return fallback;
    const std::string& s = it->second;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // Written as a negated range test so that "nan", which strtod accepts, is refused: its
    // comparisons are false.
    if (s.empty() || *end != '\0' || !(v >= min && v <= max))
        throw UsageError(flag + " must be a number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not '" + s + "'");
    return v;
}

}  // namespace Tarnwick
