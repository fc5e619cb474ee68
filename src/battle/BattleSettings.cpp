#include "battle/BattleSettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataError.h"

namespace Tarnwick {

using nlohmann::json;
using Platform::DataErrors;

namespace {

class Reader {
public:
    Reader(DataErrors& errors) : errors_(errors) {}

    const json* Object(const json& parent, const std::string& key, const std::string& path, bool required = true) {
        auto it = parent.find(key);
        if (it == parent.end()) {
            if (required) errors_.Add(Join(path, key), "missing");
            return nullptr;
        }
        if (!it->is_object()) {
            errors_.Add(Join(path, key), "must be an object");
            return nullptr;
        }
        return &*it;
    }
    template <typename T>
    void Number(const json& o, const std::string& key, const std::string& path, T& out, double min, double max) {
        auto it = o.find(key);
        if (it == o.end()) return;
        if (!it->is_number()) return errors_.Add(Join(path, key), "must be a number");
        double v = it->get<double>();
        if (v < min || v > max) return errors_.Add(Join(path, key), "must be from " + Num(min) + " to " + Num(max));
        if constexpr (std::is_integral_v<T>) {
            if (!it->is_number_integer()) return errors_.Add(Join(path, key), "must be a whole number");
        }
        out = static_cast<T>(v);
    }
    void String(const json& o, const std::string& key, const std::string& path, std::string& out) {
        auto it = o.find(key);
        if (it == o.end()) return;
        if (!it->is_string()) return errors_.Add(Join(path, key), "must be a string");
        out = it->get<std::string>();
    }
    bool Floats(const json& o, const std::string& key, const std::string& path, float* out, std::size_t n,
                bool required = false) {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) errors_.Add(Join(path, key), "missing");
            return false;
        }
        if (!it->is_array() || it->size() != n) {
            errors_.Add(Join(path, key), "must be a list of " + std::to_string(n) + " numbers");
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!(*it)[i].is_number()) {
                errors_.Add(Join(path, key) + "[" + std::to_string(i) + "]", "must be a number");
                return false;
            }
            out[i] = (*it)[i].get<float>();
        }
        return true;
    }
    void Vec3(const json& o, const std::string& key, const std::string& path, Platform::Vec3& v, bool required = false) {
        float f[3];
        if (Floats(o, key, path, f, 3, required)) v = {f[0], f[1], f[2]};
    }
    void Range(const json& o, const std::string& key, const std::string& path, Platform::Vec2& v) {
        float f[2];
        if (!Floats(o, key, path, f, 2)) return;
        if (f[0] > f[1]) return errors_.Add(Join(path, key), "minimum is above maximum");
        v = {f[0], f[1]};
    }
    void Vec2(const json& o, const std::string& key, const std::string& path, Platform::Vec2& v) {
        float f[2];
        if (Floats(o, key, path, f, 2)) v = {f[0], f[1]};
    }
    void Pose(const json& o, const std::string& path, BattlePose& pose) {
        Vec3(o, "position", path, pose.position, true);
        Vec3(o, "euler", path, pose.euler);
    }
    DataErrors& errors() { return errors_; }

    static std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

private:
    static std::string Num(double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    DataErrors& errors_;
};

}  // namespace

BattleSettings BattleSettings::Parse(const json& doc, const std::string& file) {
    DataErrors errors(file);
    BattleSettings s;
    if (!doc.is_object()) {
        errors.Add("", "must be an object");
        errors.ThrowIfAny();
    }
    Reader r(errors);
    if (const json* sm = r.Object(doc, "sceneManager", "")) {
        r.Number(*sm, "startGold", "sceneManager", s.startGold, 0, 1e9);
        r.Number(*sm, "factorWin", "sceneManager", s.factorWin, 0, 1e6);
        r.Number(*sm, "factorDef", "sceneManager", s.factorDef, 0, 1e6);
        r.Number(*sm, "factorRewAds", "sceneManager", s.factorRewAds, 0, 1e6);
        r.Number(*sm, "playerNumber", "sceneManager", s.playerNumber, 0, 1);
        r.String(*sm, "adsGameId", "sceneManager", s.adsGameId);
        if (auto it = sm->find("skyboxMaterials"); it != sm->end()) {
            if (!it->is_array() || it->size() != 2) errors.Add("sceneManager.skyboxMaterials", "must be a list of two names");
            else
                for (std::size_t i = 0; i < 2; ++i) {
                    if (!(*it)[i].is_string()) errors.Add("sceneManager.skyboxMaterials[" + std::to_string(i) + "]", "must be a string");
                    else s.skyboxMaterials.push_back((*it)[i].get<std::string>());
                }
        }
        if (auto it = sm->find("colorsLight"); it != sm->end()) {
            if (!it->is_array() || it->size() != 2) errors.Add("sceneManager.colorsLight", "must be a list of two colours");
            else
                for (std::size_t i = 0; i < 2; ++i) {
                    float c[3];
                    json holder = {{"c", (*it)[i]}};
                    if (r.Floats(holder, "c", "sceneManager.colorsLight[" + std::to_string(i) + "]", c, 3))
                        s.colorsLight.push_back({c[0], c[1], c[2], 1});
                }
        }
    }
    if (const json* bt = r.Object(doc, "baseTemplate", "")) {
        r.String(*bt, "name", "baseTemplate", s.baseName);
        r.Number(*bt, "income", "baseTemplate", s.income, 0, 1e6);
        r.Number(*bt, "crowdMaxAgents", "baseTemplate", s.crowdMaxAgents, 0, 65536);
        r.Number(*bt, "physicsCellSize", "baseTemplate", s.physicsCellSize, 0.5, 1000);
        r.Number(*bt, "incomeStartTimer", "baseTemplate", s.incomeStartTimer, 0.02, 3600);
        r.Vec3(*bt, "buildingSize", "baseTemplate", s.buildingSize);
        r.Vec3(*bt, "spawnPoint", "baseTemplate", s.spawnPoint);
    }
    auto list = [&](const char* key) -> const json* {
        auto it = doc.find(key);
        if (it == doc.end()) {
            errors.Add(key, "missing");
            return nullptr;
        }
        if (!it->is_array() || it->size() != 2) {
            errors.Add(key, "must be a list of two entries, one per base");
            return nullptr;
        }
        return &*it;
    };
    if (const json* bases = list("bases"))
        for (std::size_t i = 0; i < 2; ++i) {
            std::string path = "bases[" + std::to_string(i) + "]";
            const json& b = (*bases)[i];
            if (!b.is_object()) {
                errors.Add(path, "must be an object");
                continue;
            }
            Placement p;
            r.String(b, "name", path, p.name);
            if (p.name.empty()) errors.Add(path + ".name", "missing");
            r.Vec3(b, "position", path, p.position, true);
            r.Number(b, "yaw", path, p.yaw, -360, 360);
            s.bases.push_back(p);
        }
    if (const json* cams = list("cameras"))
        for (std::size_t i = 0; i < 2; ++i) {
            std::string path = "cameras[" + std::to_string(i) + "]";
            BattlePose pose;
            if ((*cams)[i].is_object()) r.Pose((*cams)[i], path, pose);
            else errors.Add(path, "must be an object");
            s.cameras.push_back(pose);
        }
    if (const json* mc = r.Object(doc, "menuCamera", "")) r.Pose(*mc, "menuCamera", s.menuCamera);
    if (const json* c = r.Object(doc, "clouds", "", false)) {
        r.Vec3(*c, "position", "clouds", s.clouds.position);
        r.Range(*c, "limitSpeedClouds", "clouds", s.clouds.limitSpeedClouds);
        r.Range(*c, "rateSpawn", "clouds", s.clouds.rateSpawn);
        r.Range(*c, "limitStartPosition", "clouds", s.clouds.limitStartPosition);
        r.Range(*c, "limitHeight", "clouds", s.clouds.limitHeight);
        r.Range(*c, "spreadStartPosition", "clouds", s.clouds.spreadStartPosition);
        r.Number(*c, "endPosition", "clouds", s.clouds.endPosition, -1e6, 1e6);
        if (s.clouds.rateSpawn.x <= 0) errors.Add("clouds.rateSpawn", "pauses must be above 0");
    }
    if (const json* h = r.Object(doc, "hud", "", false)) {
        r.Vec2(*h, "unitButtonOrigin", "hud", s.hud.unitButtonOrigin);
        r.Vec2(*h, "unitButtonSize", "hud", s.hud.unitButtonSize);
        r.Number(*h, "unitButtonSpacing", "hud", s.hud.unitButtonSpacing, 0, 4000);
        r.Vec2(*h, "upgradeButton", "hud", s.hud.upgradeButton);
        r.Vec2(*h, "cancelButton", "hud", s.hud.cancelButton);
        r.Vec2(*h, "surrenderButton", "hud", s.hud.surrenderButton);
        r.Number(*h, "upgradeStep", "hud", s.hud.upgradeStep, 1, 2);
    }
    errors.ThrowIfAny();
    return s;
}

BattleSettings BattleSettings::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Platform::DataError(Platform::FormatDataError(path, "", "cannot be read"));
    std::stringstream text;
    text << in.rdbuf();
    json doc = json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) throw Platform::DataError(Platform::FormatDataError(path, "", "is not valid JSON"));
    return Parse(doc, path);
}

std::string BattleSettings::DefaultPath() { return Platform::DataDir() + "/battle.json"; }

}  // namespace Tarnwick
