#include "Store_Options.h"

#include <charconv>

namespace Tarnwick::Store {

namespace {

bool ParseInt(const std::string& text, long long low, long long high, long long& out)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty() || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool ParseListen(const std::string& text, Options& options, std::string& error)
{
    std::string host;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "--listen expects HOST:PORT, got '" + text + "'";
            return false;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string::npos) {
            error = "--listen expects HOST:PORT, got '" + text + "'";
            return false;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    long long number = 0;
    if (host.empty() || !ParseInt(port, 0, 65535, number)) {
        error = "--listen expects HOST:PORT with a port from 0 to 65535, got '" + text + "'";
        return false;
    }
    options.host = host;
    options.port = static_cast<int>(number);
    return true;
}

} // namespace

std::string UsageText()
{
    return "usage: tarnwick-store --listen HOST:PORT --data-dir DIR [--admin-account ID]\n"
           "                      [--threads N] [--token-ttl-hours H] [--game-version V]\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    Options options;
    bool haveListen = false;
    bool haveDataDir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag != "--listen" && flag != "--data-dir" && flag != "--admin-account" && flag != "--threads"
            && flag != "--token-ttl-hours" && flag != "--game-version") {
            error = "unknown argument '" + flag + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        long long number = 0;
        if (flag == "--listen") {
            if (!ParseListen(value, options, error))
                return std::nullopt;
            haveListen = true;
        } else if (flag == "--data-dir") {
            if (value.empty()) {
                error = "--data-dir must not be empty";
                return std::nullopt;
            }
            options.dataDir = value;
            haveDataDir = true;
        } else if (flag == "--admin-account") {
            if (value.empty() || value.size() > 128) {
                error = "--admin-account expects an account id of 1 to 128 characters";
                return std::nullopt;
            }
            options.adminAccount = value;
        } else if (flag == "--game-version") {
            if (value.empty() || value.size() > 64) {
                error = "--game-version expects a version text of 1 to 64 characters";
                return std::nullopt;
            }
            options.gameVersion = value;
        } else if (flag == "--threads") {
            if (!ParseInt(value, 2, 1024, number)) {
                error = "--threads expects a number from 2 to 1024";
                return std::nullopt;
            }
            options.threads = static_cast<int>(number);
        } else {
            if (!ParseInt(value, 1, 24 * 365, number)) {
                error = "--token-ttl-hours expects a number from 1 to 8760";
                return std::nullopt;
            }
            options.tokenTtlSeconds = number * 3600;
        }
    }
    if (!haveListen) {
        error = "--listen HOST:PORT is required";
        return std::nullopt;
    }
    if (!haveDataDir) {
        error = "--data-dir DIR is required";
        return std::nullopt;
    }
    return options;
}

} // namespace Tarnwick::Store
