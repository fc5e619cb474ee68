#pragma once
// The unit template every base buys from, its designer values (units.json),
// and the combat pieces that scene assembly adds to base buildings.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Animator.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "units/System_Animation_Controller.h"

namespace Tarnwick {
class Catalogue;
struct ModelBuilders;
}

namespace Tarnwick::System {

class System_TargetFinde;

struct UnitTemplateSettings {
    std::string name = "Unit";
    float bodyRadius = 0.5f;
    float bodyHeight = 2.0f;
    float bodyMass = 70.0f;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentAcceleration = 8.0f;
    float agentAngularSpeed = 360.0f;
    float obstacleRadius = 0.5f;
    float obstacleHeight = 2.0f;
    float targetFindeRadius = 18.0f;
    float timeDead = 3.0f;
    std::array<Platform::Color, 2> teamColors{Platform::Color{0.2f, 0.45f, 1.0f, 1}, Platform::Color{1.0f, 0.25f, 0.2f, 1}};
    std::shared_ptr<const Platform::AnimatorController> controller;
    // Local positions: forearms under the body, hands under their forearm.
    Platform::Vec3 leftForearm{-0.35f, 1.25f, 0}, leftHand{0, -0.28f, 0.05f};
    Platform::Vec3 rightForearm{0.35f, 1.25f, 0}, rightHand{0, -0.28f, 0.05f};
    std::vector<System_Animation_Preference> animationPreferences;
    // Crowd renderer prototype of the bodies; -1 draws them with their own animator only.
    int crowdPrototype = -1;
    float buildingTargetFindeRadius = 30.0f;
    float buildingTimeDead = 3.0f;

    // Throws Platform::DataError listing every problem.
    static UnitTemplateSettings Parse(const nlohmann::json& doc, const std::string& file,
                                      const Platform::AnimationLibrary& animations);
    static UnitTemplateSettings Load(const std::string& path, const Platform::AnimationLibrary& animations);
    // units.json and animations.json of the data folder, loaded once.
    static const UnitTemplateSettings& Default();
    static std::string DefaultPath();
};

// The scene objects of the catalogue's models: weapon models, building levels
// with turrets and hit points, projectiles and effects. Load catalogues with these.
ModelBuilders UnitModelBuilders();

// The unit template: body (layer 8, rigid body, capsule), finder zone child,
// navigation agent and obstacle, animator with the humanoid bones, skinned
// mesh, highlight and the animation controller; the race list is the catalogue's.
Platform::Prefab MakeUnitTemplate(const Catalogue& catalogue, const UnitTemplateSettings& settings);
Platform::Prefab MakeUnitTemplate(const Catalogue& catalogue);
// Registers the template under its name, for networked instantiation.
const Platform::Prefab& RegisterUnitTemplate(Platform::PrefabRegistry& registry, const Catalogue& catalogue,
                                             const UnitTemplateSettings& settings = UnitTemplateSettings::Default());

// Gives a body its finder zone (a child sphere trigger) and links it.
System_TargetFinde* AddTargetFinde(Platform::GameObject& body, float radius);
// Finder zones meet only fighting bodies; projectiles only target zones.
void ConfigureCombatLayers(Platform::PhysicsWorld& physics);

}  // namespace Tarnwick::System
