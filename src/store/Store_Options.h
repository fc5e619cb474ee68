#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tarnwick::Store {

struct Options {
    std::string host;
    int port = 0;
    std::string dataDir;
    std::string adminAccount;
    // Written into a fresh store's settings record, so that clients find one.
    std::string gameVersion;
    int threads = 128;
    long long tokenTtlSeconds = 30LL * 24 * 3600;
};

// Parses the command line (without argv[0]). On failure returns nullopt and fills `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string UsageText();

} // namespace Tarnwick::Store
