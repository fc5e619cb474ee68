#pragma once
// The battle catalogue: races, unit types, bases, abilities, weapon templates,
// projectile, effect and building models, and the computer's behaviours.
// Loaded once from designer data and checked as a whole; read-only afterwards
// except for each race's working unit reference.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/Scriptables_AI_Behavior.h"
#include "catalogue/Scriptables_Unit_Race.h"
#include "catalogue/WeaponTemplate.h"
#include "platform/DataError.h"
#include "platform/Scene.h"

namespace Tarnwick {

struct ShellSpec {
    std::string name;
    float speed = 1;
    bool hitDestroy = true;
    Platform::Color color;
    float size = 0.3f;
};

struct EffectSpec {
    std::string name;
    std::string kind;  // "blood" or "terrain"
    Platform::Color color;
    Platform::Vec3 size{1, 1, 1};
    float lifetime = 1;
};

struct TurretSpec {
    Platform::Vec3 position;
    float damage = 0;
    float distanceAttack = 0;
    float cooldown = 1;
    const Platform::Prefab* shell = nullptr;
};

struct BuildingSpec {
    std::string name;
    std::string mesh;
    Platform::Vec3 size{10, 6, 10};
    Platform::Color color;
    std::vector<TurretSpec> turrets;
    std::vector<Platform::Vec3> hitPointsMelee;
    std::vector<Platform::Vec3> hitPointsRange;
};

// How the window draws a model of the catalogue (the designer's "look"
// records; effects take theirs from their kind). Keyed by the mesh name the
// model's renderers carry: a unit type's skinUnit, a weapon's or projectile's
// name, a building's mesh.
struct ModelLook {
    enum class Kind { Unit, Weapon, Building, Shell, Blood, Terrain };
    Kind kind = Kind::Unit;
    // The shape: humanoid (units); blade, spear, bow, shield (weapons); tower,
    // keep, hut, crypt, block (buildings); arrow, bolt (projectiles); blood, terrain.
    std::string model;
    bool hasColor = false;  // skin of a body, blade of a weapon; else the shape's own
    Platform::Color color;
    float width = 0;   // torso of a body; 0: the shape's own
    float length = 0;  // blade or bow; 0: the shape's own
    int level = 1;     // building: towers and storeys
    std::vector<std::string> parts;  // humanoid: hood, helmet, pauldrons, cape, mount, ears, jaw
    float glowRadius = 0;
    Platform::Color glowColor;
    Platform::Vec3 size{1, 1, 1};  // buildings and projectiles: their catalogue size
};

// Builds the scene objects of catalogue models; the unit code supplies them,
// with the parts that carry combat behaviour.
struct ModelBuilders {
    std::function<void(Platform::GameObject&, const ShellSpec&)> shell;
    std::function<void(Platform::GameObject&, const BuildingSpec&)> building;
    std::function<void(Platform::GameObject&, const EffectSpec&)> effect;
    std::function<void(Platform::GameObject&, const WeaponTemplate&)> weapon;
};

class Catalogue {
public:
    // Throws Platform::DataError listing every problem ("file: path: problem").
    static std::unique_ptr<Catalogue> LoadFile(const std::string& path, ModelBuilders builders = {});
    static std::unique_ptr<Catalogue> LoadText(const std::string& text, const std::string& fileName,
                                               ModelBuilders builders = {});
    static std::string DefaultPath();

    ~Catalogue();

    // By race number.
    std::vector<Scriptables_Unit_Race*> races;
    std::vector<const Scriptables_AI_Behavior*> aiBehaviors;
    Platform::PrefabRegistry prefabs;

    // Every look, by mesh name.
    const std::map<std::string, ModelLook>& Looks() const { return looks_; }

    const WeaponTemplate* Weapon(const std::string& name) const;
    const BuildingSpec* Building(const std::string& name) const;
    const ShellSpec* Shell(const std::string& name) const;

private:
    friend class CatalogueLoader;
    Catalogue();
    std::vector<std::unique_ptr<Scriptables_Unit_Race>> raceStore_;
    std::vector<std::unique_ptr<Scriptables_Unit_Type>> typeStore_;
    std::vector<std::unique_ptr<Scriptables_AI_Behavior>> behaviorStore_;
    std::map<std::string, std::unique_ptr<WeaponTemplate>> weapons_;
    std::map<std::string, ShellSpec> shells_;
    std::map<std::string, EffectSpec> effects_;
    std::map<std::string, BuildingSpec> buildings_;
    std::map<std::string, ModelLook> looks_;
};

}  // namespace Tarnwick
