#pragma once
// What the headless commands tell of a profile's progression: its levels, the
// quests it holds with their progress, the battle pass and what it claims,
// premium days and supply; and the quests window driven as a player would.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/DB_User.h"
#include "catalogue/Catalogue.h"
#include "platform/Scene.h"
#include "progression/Scriptables_Questions.h"
#include "progression/Scriptables_User_Items.h"

namespace Tarnwick::App {

// Frames (at most five seconds of them) until every category holds its quests,
// as the game manager's re-checks draw them.
void SettleQuests(Platform::Scene& scene, const Scriptables_Questions& quests);

// The progress of each held quest by identifier.
std::map<std::string, int> QuestProgress(const DB::DB_User& user);

// The held quests in slot order: identifier, category, action, target,
// description (English), progress, required, completed, points; with
// "before" from `before` when it is given.
nlohmann::ordered_json QuestsJson(const DB::DB_User& user, const Scriptables_Questions& quests,
                                  const std::map<std::string, int>* before = nullptr);
// One line per quest: "  daily   daily-kill-any  4/15  Kill 15 enemy units".
void PrintQuests(const nlohmann::ordered_json& quests);

// Levels, quests, battle pass, premium days and supply of a profile.
nlohmann::ordered_json ProfileJson(const DB::DB_User& user, const Catalogue& catalogue,
                                   const Scriptables_Questions& quests, const BattlePassSettings& battlepass);
void PrintProfile(const nlohmann::ordered_json& profile);

// The quests window opened in `scene` and pressed as the player would.
class QuestsWindowDriver {
public:
    QuestsWindowDriver(Platform::Scene& scene, Scriptables_Questions& quests, const Scriptables_User_Items& items,
                       const QuestsData& data);
    // Presses the reward button of every row whose quest is completed; the
    // identifiers and points collected.
    nlohmann::ordered_json CollectQuests();
    // Presses the reward button of every reached level not yet claimed; the levels claimed.
    nlohmann::ordered_json ClaimRewards();

private:
    // The window as it is built when it opens (it is not rebuilt while open).
    Platform::GameObject* Open();
    void Close(Platform::GameObject* window);

    Platform::Scene& scene_;
    Platform::Prefab reward_;
    Platform::Prefab window_;
};

}  // namespace Tarnwick::App
