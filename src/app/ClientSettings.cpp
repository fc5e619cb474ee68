/*
 * Builds the client's settings from a JSON file, lays the environment over them and copies the
 * result into the game manager. Load chooses the path, LoadFile reads the text and ParseText
 * checks it; the overrides come after that, so a file that fails to parse stops the load even when
 * the environment sets the values.
 */
#include "app/ClientSettings.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataReader.h"

namespace Tarnwick::App {

namespace {

void FromEnv(const char* name, std::string& out) {
    // An empty variable counts as unset, so the environment can replace a value but not clear it.
    if (const char* v = std::getenv(name); v && *v) out = v;
}

}  // namespace

std::string ClientSettings::DefaultPath() { return Platform::DataDir() + "/settings.json"; }

ClientSettings ClientSettings::LoadFile(const std::string& path) {
    return ParseText(Platform::DataReader::ReadFile(path), path);
}

ClientSettings ClientSettings::ParseText(std::string_view text, const std::string& file) {
    using Platform::Need;
    Platform::DataReader reader(file);
    const nlohmann::json doc = reader.Parse(text);
    Platform::DataNode root = reader.Root(doc);
    if (!root.IsObject()) reader.ThrowIfAny();
    ClientSettings s;
    root.Read("storeUrl", s.storeUrl, Need::Optional);
    root.Read("versionGame", s.versionGame, Need::Optional);
    root.Read("adminName", s.adminName, Need::Optional);
    root.Read("demoUserName", s.demoUserName, Need::Optional);
    root.Read("demoUserPassword", s.demoUserPassword, Need::Optional);
    root.Read("timeSourceUrl", s.timeSourceUrl, Need::Optional);
    root.Read("searchGameTimerStart", s.searchGameTimerStart, Need::Optional, Platform::Range::Between(0, 3600));
    // An absent versionGame stays empty and fails here too: "1.4" is refused, "1.4-a" passes.
    if (s.versionGame.find('-') == std::string::npos)
        reader.Add("versionGame", "needs a \"-\" between the version and its suffix");
    reader.ThrowIfAny();
    s.storeUrl = NormalisedUrl(s.storeUrl);
    return s;
}

ClientSettings ClientSettings::Load() {
    std::string path = DefaultPath();
    FromEnv("TARNWICK_SETTINGS", path);
    ClientSettings s = LoadFile(path);
    FromEnv("TARNWICK_STORE", s.storeUrl);
    FromEnv("TARNWICK_GAME_VERSION", s.versionGame);
    FromEnv("TARNWICK_ADMIN_ACCOUNT", s.adminName);
    FromEnv("TARNWICK_DEMO_LOGIN", s.demoUserName);
    FromEnv("TARNWICK_DEMO_PASSWORD", s.demoUserPassword);
    FromEnv("TARNWICK_TIME_SOURCE", s.timeSourceUrl);
    // Repeated because TARNWICK_STORE may have replaced the address that ParseText normalised.
    s.storeUrl = NormalisedUrl(s.storeUrl);
    return s;
}

std::string ClientSettings::NormalisedUrl(std::string url) {
    // Empty stays empty, since GameCommand takes an empty address as the call for the embedded
    // store.
    if (!url.empty() && url.back() != '/') url.push_back('/');
    return url;
}

void ClientSettings::ApplyTo(GameManager& gm) const {
    gm.URL_DB = storeUrl;
    gm.versionGame = versionGame;
    gm.adminName = adminName;
    gm.demoUserName = demoUserName;
    gm.demoUserPassword = demoUserPassword;
    gm.searchGameTimerStart = searchGameTimerStart;
}

}  // namespace Tarnwick::App
