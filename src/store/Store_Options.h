#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tarnwick::Store {

// How costly a password hash is. Interactive is the real setting; Minimum exists so that tests
// with hundreds of sign-ins stay quick.
enum class HashCost { Interactive, Minimum };

struct Options {
    std::string host;
    int port = 0;
    std::string dataDir;
    std::string adminAccount;
    // Written into a fresh store's settings record, so that clients find one.
    std::string gameVersion;
    // Threads that answer requests; a connection holds one only while its request is answered.
    int threads = 32;
    // Open connections; past this the longest idle one is closed, or the newcomer gets a 503.
    int maxConnections = 1000;
    // A request must arrive whole within this time of its first byte.
    int requestTimeoutSeconds = 10;
    // Idle keep-alive connections are closed after this.
    int idleTimeoutSeconds = 5;
    int keepAliveRequests = 100;
    long long tokenTtlSeconds = 30LL * 24 * 3600;
    HashCost hashCost = HashCost::Interactive;
    bool help = false;
};

// Parses the command line (without argv[0]). On failure returns nullopt and fills `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string UsageText();

} // namespace Tarnwick::Store
