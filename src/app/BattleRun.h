#pragma once
// One headless solo battle: the assembled scene, a policy that plays the
// local side through the HUD, an event log and the summary.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/BattlePolicy.h"
#include "battle/BattleScene.h"

namespace Tarnwick::App {

struct BattleOptions {
    std::uint32_t seed = 1;
    int race = -1;  // -1: the profile's last selected race
    std::string policy = "greedy";
    double maxSeconds = 900;
    std::shared_ptr<DB::DB_User> profile;  // null: a new registration
    std::ostream* log = nullptr;           // one JSON object per line
    int capFactor = 1;
    std::int64_t startGoldOverride = -1;   // -1: the designed start gold
    Platform::AvoidanceQuality avoidance = Platform::AvoidanceQuality::Medium;
    BattleScene::CrowdClock* crowdClock = nullptr;
};

struct BattleResult {
    nlohmann::ordered_json summary;
    std::shared_ptr<DB::DB_User> profile;
    double simulatedSeconds = 0;
    long long frames = 0;
    bool ended = false;
};

// A profile as a new registration writes it: index "0", a local account.
std::shared_ptr<DB::DB_User> RegistrationProfile();
BattleResult RunBattle(const BattleAssets& assets, const BattleOptions& options);

}  // namespace Tarnwick::App
