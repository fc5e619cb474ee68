/*
 * Turns the command line into an Options value, or into an error text for the user. Flags holds
 * the arguments and reads numbers within given limits; the code here checks required options, text
 * lengths and the listen address. Problems are raised as UsageError and end up in ParseOptions,
 * which gives up at the first one.
 */
#include "Store_Options.h"

#include "cli/Flags.h"

namespace Tarnwick::Store {

namespace {

void ParseListen(const std::string& text, Options& options)
{
    std::string host;
    std::string port;
    const std::string expected = "--listen expects HOST:PORT with a port from 0 to 65535, got '" + text + "'";
    if (!text.empty() && text.front() == '[') {
        // Brackets let an IPv6 host contain colons: in [::1]:8080 the closing bracket is at index
        // 4, so the host is ::1 and the port starts at index 6.
        const auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            throw UsageError(expected);
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string::npos)
            throw UsageError(expected);
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty())
        throw UsageError(expected);
    try {
        // A one-option Flags makes the port follow the same number rules as the other options. Its
        // own error would name --port, which the user never typed, so it is replaced.
        options.port = static_cast<int>(Flags({"--port", port}, {"--port"}, {}).Integer("--port", 0, 0, 65535));
    } catch (const UsageError&) {
        throw UsageError(expected);
    }
    options.host = host;
}

// Called only for flags that were given, so an empty value is an error here, while an absent
// option leaves its Options field empty.
std::string Text(const Flags& flags, const std::string& flag, std::size_t maxSize, const char* what)
{
    const std::string value = flags.String(flag, "");
    if (value.empty() || value.size() > maxSize)
        throw UsageError(flag + " expects " + what + " of 1 to " + std::to_string(maxSize) + " characters");
    return value;
}

} // namespace

// A new option has to be added here, to the list in ParseOptions and to the reads that follow it.
std::string UsageText()
{
    return "usage: tarnwick-store --listen HOST:PORT --data-dir DIR [--admin-account ID]\n"
           "                      [--game-version V] [--token-ttl-hours H] [--threads N]\n"
           "                      [--max-connections N] [--request-timeout S] [--idle-timeout S]\n"
           "                      [--keep-alive-requests N] [--hash-cost interactive|minimum] [--help]\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    try {
        const Flags flags(args,
                          {"--listen", "--data-dir", "--admin-account", "--threads", "--token-ttl-hours",
                           "--game-version", "--max-connections", "--request-timeout", "--idle-timeout",
                           "--keep-alive-requests", "--hash-cost"},
                          {"--help"});
        Options options;
        // Handled before the required options are checked, so --help works alone.
        if (flags.Has("--help")) {
            options.help = true;
            return options;
        }
        if (!flags.Has("--listen"))
            throw UsageError("--listen HOST:PORT is required");
        if (!flags.Has("--data-dir"))
            throw UsageError("--data-dir DIR is required");
        ParseListen(flags.String("--listen", ""), options);
        options.dataDir = flags.String("--data-dir", "");
        if (options.dataDir.empty())
            throw UsageError("--data-dir must not be empty");
        if (flags.Has("--admin-account"))
            options.adminAccount = Text(flags, "--admin-account", 128, "an account id");
        if (flags.Has("--game-version"))
            options.gameVersion = Text(flags, "--game-version", 64, "a version text");
        // The defaults come from Options itself, and the upper limits fit an int, so the casts
        // lose nothing.
        options.threads = static_cast<int>(flags.Integer("--threads", options.threads, 2, 1024));
        options.maxConnections =
            static_cast<int>(flags.Integer("--max-connections", options.maxConnections, 8, 100000));
        options.requestTimeoutSeconds =
            static_cast<int>(flags.Integer("--request-timeout", options.requestTimeoutSeconds, 1, 300));
        options.idleTimeoutSeconds =
            static_cast<int>(flags.Integer("--idle-timeout", options.idleTimeoutSeconds, 1, 300));
        options.keepAliveRequests =
            static_cast<int>(flags.Integer("--keep-alive-requests", options.keepAliveRequests, 1, 100000));
        // Hours become seconds: the default of 720 gives 2592000, equal to the default in Options,
        // so change the two together.
        options.tokenTtlSeconds = flags.Integer("--token-ttl-hours", 24 * 30, 1, 24 * 365) * 3600;
        const std::string cost = flags.String("--hash-cost", "interactive");
        if (cost == "minimum")
            options.hashCost = HashCost::Minimum;
        else if (cost != "interactive")
            throw UsageError("--hash-cost expects interactive or minimum, not '" + cost + "'");
        return options;
    } catch (const UsageError& e) {
        error = e.what();
        return std::nullopt;
    }
}

} // namespace Tarnwick::Store
