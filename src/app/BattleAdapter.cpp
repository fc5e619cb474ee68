/*
 * Turns the live state of a battle into the plain values the window draws: model looks, health
 * bars, light and sky, and the player's gold. Units are found by searching the scene passed in,
 * while the battle's scene manager tells whether a battle is on and which light and sky are set.
 * The adapter keeps only references to the battle and the catalogue and caches nothing, so both
 * must outlive it and each call reads the current state.
 */
#include "app/BattleAdapter.h"

#include "app/WindowScene.h"
#include "battle/SceneLighting.h"
#include "battle/System_Base.h"
#include "units/System_Unit.h"

namespace Tarnwick::App {

std::vector<Render::ModelLook> BattleAdapter::ModelLooks() { return CatalogueLooks(catalogue_); }

void BattleAdapter::CollectHealthBars(Platform::Scene& scene, std::vector<Render::HealthBar>& out) {
    // Between battles the bases are placeholders: nothing to show over them.
    if (!battle_.sceneManager().startGame) return;
    for (System::System_Unit* u : scene.FindObjectsOfType<System::System_Unit>()) {
        // Dummies, dead bodies and units of team 0 get no bar.
        if (u->isDummy || u->health <= 0 || u->numberTeam == 0) continue;
        Render::HealthBar b;
        // Colour 0 of the unit is for the local player's side, colour 1 for the other.
        b.color = u->teamColors[u->IsLocalPlayers() ? 0 : 1];
        if (u->iAmBuilding) {
            // The own building's health is a HUD text; only the enemy's gets a bar.
            const System::System_Base* base = System::System_Base::Of(u);
            if (u->IsLocalPlayers() || !base || base->maxHealth <= 0) continue;
            // The building's full health comes from its base, not from a unit type: 250 left of
            // 1000 gives 0.25. The check above keeps the divisor above zero.
            b.fraction = u->health / base->maxHealth;
            b.large = true;
            b.worldPosition = u->transform().position() + Platform::Vec3{0, 16, 0};
        } else {
            const Scriptables_Unit_Type* t = u->UnitType();
            // Without a type record, or with a type health of zero, the bar is shown full instead
            // of dividing by zero.
            b.fraction = t && t->health > 0 ? u->health / t->health : 1.0f;
            b.worldPosition = u->transform().position() + Platform::Vec3{0, 2.4f, 0};
        }
        out.push_back(b);
    }
}

Render::Environment BattleAdapter::GetEnvironment(Platform::Scene&) {
    Render::Environment e;
    SceneManager& sm = battle_.sceneManager();
    if (Light* light = sm.directionalLight.get()) {
        e.lightColor = light->color;
        e.lightIntensity = light->intensity;
    }
    // The variant is the position of the current skybox in the manager's list. If it is not in the
    // list, the default variant stays.
    if (RenderSky* sky = sm.sky.get())
        for (std::size_t i = 0; i < sm.skyboxMaterials.size(); ++i)
            if (sm.skyboxMaterials[i] == sky->skybox) e.skyVariant = static_cast<int>(i);
    if (e.skyVariant == 1) e.sunDirection = {0.6f, -0.35f, 0.5f};
    return e;
}

float BattleAdapter::PlayerGold() {
    UI::UI_Manager* hud = battle_.hud();
    // -1 keeps "no battle" apart from a player who has spent everything and holds 0.
    return hud && hud->playerBase ? hud->playerBase->gold() : -1.0f;
}

}  // namespace Tarnwick::App
