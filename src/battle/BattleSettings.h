#pragma once
// Designer values of the battle scene (battle.json): the scene driver's
// editor values, the base template and its placements, cameras, clouds and
// the HUD layout.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Math.h"

namespace Tarnwick {

struct BattlePose {
    Platform::Vec3 position;
    Platform::Vec3 euler;
};

struct BattleSettings {
    int startGold = 300;
    float factorWin = 1.0f;
    float factorDef = 0.5f;
    float factorRewAds = 5.0f;
    int playerNumber = 0;
    std::string adsGameId;
    std::vector<std::string> skyboxMaterials;
    std::vector<Platform::Color> colorsLight;

    // Crowd slots for a battle at the designed caps; 0 keeps the battlefield's.
    int crowdMaxAgents = 0;
    // Trigger grid cell; about twice the finder zones' radius.
    float physicsCellSize = 36;
    std::string baseName = "Base";
    int income = 25;
    float incomeStartTimer = 30;
    Platform::Vec3 buildingSize{28, 12, 16};
    Platform::Vec3 spawnPoint{0, 0, 12};

    struct Placement {
        std::string name;
        Platform::Vec3 position;
        float yaw = 0;
    };
    std::vector<Placement> bases;
    std::vector<BattlePose> cameras;
    BattlePose menuCamera;

    struct Clouds {
        Platform::Vec3 position;
        Platform::Vec2 limitSpeedClouds{0.4f, 1.2f};
        Platform::Vec2 rateSpawn{6, 14};
        Platform::Vec2 limitStartPosition{-90, 90};
        Platform::Vec2 limitHeight{42, 60};
        Platform::Vec2 spreadStartPosition{5, 30};
        float endPosition = 150;
    } clouds;

    struct Hud {
        Platform::Vec2 unitButtonOrigin{560, 960};
        Platform::Vec2 unitButtonSize{150, 100};
        float unitButtonSpacing = 160;
        Platform::Vec2 upgradeButton{1380, 960};
        Platform::Vec2 cancelButton{1540, 960};
        Platform::Vec2 surrenderButton{1780, 20};
        int upgradeStep = 1;
    } hud;

    // Throws Platform::DataError listing every problem ("file: path: problem").
    static BattleSettings Parse(const nlohmann::json& doc, const std::string& file);
    static BattleSettings Load(const std::string& path = DefaultPath());
    static std::string DefaultPath();
};

}  // namespace Tarnwick
