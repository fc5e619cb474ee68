#include "app/ClientSettings.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataError.h"

namespace Tarnwick::App {

namespace {

void ReadString(const nlohmann::json& doc, const char* key, std::string& out, Platform::DataErrors& errors) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    if (!it->is_string()) errors.Add(key, "not a string");
    else out = it->get<std::string>();
}

void FromEnv(const char* name, std::string& out) {
    if (const char* v = std::getenv(name); v && *v) out = v;
}

}  // namespace

std::string ClientSettings::DefaultPath() { return Platform::DataDir() + "/settings.json"; }

ClientSettings ClientSettings::LoadFile(const std::string& path) {
    Platform::DataErrors errors(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.Add("", "cannot be read");
        errors.ThrowIfAny();
    }
    std::stringstream text;
    text << in.rdbuf();
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        errors.Add("", "not a JSON object");
        errors.ThrowIfAny();
    }
    ClientSettings s;
    ReadString(doc, "storeUrl", s.storeUrl, errors);
    ReadString(doc, "versionGame", s.versionGame, errors);
    ReadString(doc, "adminName", s.adminName, errors);
    ReadString(doc, "demoUserName", s.demoUserName, errors);
    ReadString(doc, "demoUserPassword", s.demoUserPassword, errors);
    ReadString(doc, "timeSourceUrl", s.timeSourceUrl, errors);
    if (auto it = doc.find("searchGameTimerStart"); it != doc.end()) {
        if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 3600)
            errors.Add("searchGameTimerStart", "needs a whole number of seconds from 0 to 3600");
        else
            s.searchGameTimerStart = static_cast<std::int32_t>(it->get<long long>());
    }
    if (s.versionGame.find('-') == std::string::npos)
        errors.Add("versionGame", "needs a \"-\" between the version and its suffix");
    errors.ThrowIfAny();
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
    s.storeUrl = NormalisedUrl(s.storeUrl);
    return s;
}

std::string ClientSettings::NormalisedUrl(std::string url) {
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
