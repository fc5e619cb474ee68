#pragma once
// Small, strict flag parsing shared by the game and the servers: every flag is
// known, every value checked.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tarnwick {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Flags {
public:
    // valueFlags take a value ("--seed 3" or "--seed=3"); switches take none.
    Flags(const std::vector<std::string>& args, const std::vector<std::string>& valueFlags,
          const std::vector<std::string>& switches);

    bool Has(const std::string& flag) const { return values_.count(flag) > 0; }
    std::string String(const std::string& flag, const std::string& fallback) const;
    long long Integer(const std::string& flag, long long fallback, long long min, long long max) const;
    double Number(const std::string& flag, double fallback, double min, double max) const;

private:
    std::map<std::string, std::string> values_;
};

}  // namespace Tarnwick
