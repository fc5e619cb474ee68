#pragma once
// The battle HUD template "GameMenu": top bar, enemy bar, one order button
// per unit type with its marker, the upgrade, cancel and surrender buttons
// and the reward panel, wired to its UI_Manager.
#include "battle/BattleSettings.h"
#include "platform/Scene.h"

namespace Tarnwick::UI {

Platform::Prefab MakeGameMenuPrefab(const BattleSettings::Hud& layout, int unitButtons = 5);

}  // namespace Tarnwick::UI
