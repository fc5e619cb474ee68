#pragma once
// The game manager's configuration: the store's address, the client version,
// the administrator's account id, the demo credentials and the search time.
// Read from data/settings.json (or TARNWICK_SETTINGS), then overridden by the
// environment, then by flags. The demo credentials are never printed.
#include <cstdint>
#include <string>
#include <string_view>

#include "account/GameManager.h"

namespace Tarnwick::App {

struct ClientSettings {
    std::string storeUrl;
    std::string versionGame;
    std::string adminName;
    std::string demoUserName;
    std::string demoUserPassword;
    std::int32_t searchGameTimerStart = 30;
    // Whose "Date" header is the network time; empty: the store's.
    std::string timeSourceUrl;

    const std::string& TimeSource() const { return timeSourceUrl.empty() ? storeUrl : timeSourceUrl; }

    static std::string DefaultPath();
    // Throws Platform::DataError for a missing or malformed file.
    static ClientSettings LoadFile(const std::string& path);
    static ClientSettings ParseText(std::string_view text, const std::string& file);
    // The file named by TARNWICK_SETTINGS or the default one, then the
    // environment (TARNWICK_STORE, TARNWICK_GAME_VERSION,
    // TARNWICK_ADMIN_ACCOUNT, TARNWICK_DEMO_LOGIN, TARNWICK_DEMO_PASSWORD,
    // TARNWICK_TIME_SOURCE).
    static ClientSettings Load();

    // A store address ends with "/" so that record paths append to it.
    static std::string NormalisedUrl(std::string url);
    void ApplyTo(GameManager& gm) const;
};

}  // namespace Tarnwick::App
