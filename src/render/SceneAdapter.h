#pragma once
// What the window asks the game about a scene beyond its generic objects.
// The application fills it; the front-end never includes game headers.
#include <string>
#include <vector>

#include "platform/Math.h"

namespace Tarnwick::Platform {
class Scene;
}

namespace Tarnwick::Render {

// What a model stands for; decides pose, glow, sound cues and bars.
enum class ModelKind { Prop, Unit, Building, Weapon, Shell, Blood, Cloud, Terrain, Ground, Obstacle };

// How to draw one model of the game's designer data: the model its renderers
// name by `mesh`, built from the shape `model` and its parameters. Shapes:
// humanoid (units; parts hood, helmet, pauldrons, cape, mount, ears, jaw);
// blade, spear, bow, shield (weapons); tower, keep, hut, crypt, block
// (buildings, fitted to `size`); arrow, bolt (projectiles, `size` across);
// blood, terrain. Zero widths and lengths and an unset colour take the
// shape's own.
struct ModelLook {
    std::string mesh;
    ModelKind kind = ModelKind::Prop;
    std::string model;
    bool hasColor = false;
    Platform::Color color;
    float width = 0;
    float length = 0;
    int level = 1;
    std::vector<std::string> parts;
    float glowRadius = 0;
    Platform::Color glowColor;
    Platform::Vec3 size{1, 1, 1};
};

struct HealthBar {
    Platform::Vec3 worldPosition;  // the bar's centre, above the body
    float fraction = 1;            // health left, 0..1
    Platform::Color color{0.2f, 0.9f, 0.2f, 1};
    bool large = false;  // buildings get a wider bar
    std::string label;   // optional text over the bar
};

// Sky and sun of the battle: variant 0 is day, 1 is dusk.
struct Environment {
    int skyVariant = 0;
    Platform::Color lightColor{1.0f, 0.96f, 0.88f, 1};
    float lightIntensity = 1.0f;
    Platform::Vec3 sunDirection{-0.35f, -0.8f, 0.45f};  // towards the ground
};

class SceneAdapter {
public:
    virtual ~SceneAdapter() = default;
    virtual void CollectHealthBars(Platform::Scene& /*scene*/, std::vector<HealthBar>& /*out*/) {}
    virtual Environment GetEnvironment(Platform::Scene& /*scene*/) { return {}; }
    // Called once per frame before the scene steps, for app-side upkeep.
    virtual void BeforeStep(Platform::Scene& /*scene*/) {}
    // The looks of the game's models; asked when the window attaches the scene.
    // Meshes without a look are the window's own (ground, obstacles, clouds,
    // turrets) or boxes.
    virtual std::vector<ModelLook> ModelLooks() { return {}; }
};

}  // namespace Tarnwick::Render
