#pragma once
// The quests screens as templates: "QuestsPanel" (compact: rows only) and
// "Battlepass" (the full window: rows with their reward buttons, and the
// battle-pass track built from the level template "BattlepassReward"). The
// account service instantiates the window for the Battlepass menu state.
#include "platform/Scene.h"
#include "progression/Scriptables_Questions.h"
#include "progression/Scriptables_User_Items.h"

namespace Tarnwick::Menu {

inline constexpr const char* kQuestsPanelPrefab = "QuestsPanel";
inline constexpr const char* kQuestsWindowPrefab = "Battlepass";
inline constexpr const char* kBattlepassRewardPrefab = "BattlepassReward";

// One level widget of the track, with the reward button and the received mark hidden.
Platform::Prefab MakeBattlepassRewardPrefab();

// The catalogues and the level template must outlive every instance.
struct QuestsScreenParts {
    Scriptables_Questions* questions = nullptr;
    const Scriptables_User_Items* items = nullptr;
    const QuestsData* data = nullptr;
    const Platform::Prefab* rewardTemplate = nullptr;
};
// The window is a screen of its own (with its canvas); the panel lives inside another screen.
Platform::Prefab MakeQuestsScreenPrefab(bool window, QuestsScreenParts parts);

// What the scene assembly does: registers the level template and the window
// "Battlepass" (opened by the menu frame's quests button through the
// Battlepass menu state), and puts the compact panel into the main menu screen
// if its template is registered already. `parts.rewardTemplate` is ignored.
void AddQuestsScreens(Platform::Scene& scene, QuestsScreenParts parts);

}  // namespace Tarnwick::Menu
