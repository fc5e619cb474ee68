// Scene objects of the catalogue's models (weapon models, building levels,
// projectiles, effects) and the unit template.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "catalogue/Catalogue.h"
#include "platform/CrowdRenderer.h"
#include "platform/DataDir.h"
#include "platform/DataError.h"
#include "platform/Navigation.h"
#include "platform/Renderer.h"
#include "units/System_AudioPlayer.h"
#include "units/System_Base_AttackPoint.h"
#include "units/System_Base_Components.h"
#include "units/System_Base_HitPoint.h"
#include "units/System_Shell.h"
#include "units/System_TargetFinde.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"
#include "units/UnitTemplate.h"

namespace Tarnwick {

namespace {

using namespace Platform;

// Removes a short-lived effect object after its lifetime.
class TimedDestroy : public Component {
public:
    float lifetime = 1;

protected:
    void Start() override { scene().Destroy(&gameObject(), lifetime); }
};

MeshRenderer* Show(GameObject& o, const std::string& mesh, Color color) {
    auto* r = o.AddComponent<MeshRenderer>();
    r->sharedMesh = mesh;
    r->sharedMaterial = mesh;
    r->color = color;
    return r;
}

// The sound player that weapons and projectiles create where a sound is heard.
const Prefab& AudioPlayerPrefab() {
    static const Prefab prefab{"AudioPlayer", [](GameObject& root) { root.AddComponent<System::System_AudioPlayer>(); }};
    return prefab;
}

float ShellTargetZoneRadius() { return 1.0f; }

void BuildWeapon(GameObject& root, const WeaponTemplate& tmpl) {
    auto* model = root.AddComponent<System::System_Weapon>();
    model->CopyValuesFrom(tmpl);
    Show(root, tmpl.name, Color::white());
    model->audioPlayer = &AudioPlayerPrefab();
    if (tmpl.attackType == System::AttackType::range) {
        GameObject* point = root.scene().CreateGameObject("SpawnShellPoint", &root.transform());
        point->transform().localPosition = {0, 0, 0.6f};
        model->spawnShellPoint = &point->transform();
    }
}

void BuildBuilding(GameObject& root, const BuildingSpec& spec) {
    Scene& s = root.scene();
    Show(root, spec.mesh, spec.color)->color = spec.color;
    auto* parts = root.AddComponent<System::System_Base_Components>();
    for (std::size_t i = 0; i < spec.turrets.size(); ++i) {
        const TurretSpec& t = spec.turrets[i];
        GameObject* o = s.CreateGameObject("Turret " + std::to_string(i + 1), &root.transform());
        o->transform().localPosition = t.position;
        auto* turret = o->AddComponent<System::System_Base_AttackPoint>();
        turret->damage = t.damage;
        turret->distanceAttack = t.distanceAttack;
        turret->cooldown = t.cooldown;
        turret->shell = t.shell;
        parts->attackPoints.emplace_back(turret);
        Show(*o, "turret", spec.color);
    }
    auto addPoints = [&](const std::vector<Vec3>& points, System::AttackType kind, const char* name,
                         std::vector<Ref<System::System_Base_HitPoint>>& list) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            GameObject* o = s.CreateGameObject(std::string(name) + " " + std::to_string(i + 1), &root.transform());
            o->transform().localPosition = points[i];
            auto* hp = o->AddComponent<System::System_Base_HitPoint>();
            hp->typeHitPoint = kind;
            list.emplace_back(hp);
        }
    };
    addPoints(spec.hitPointsMelee, System::AttackType::melee, "HitPointMelee", parts->hitPointsMelee);
    addPoints(spec.hitPointsRange, System::AttackType::range, "HitPointRange", parts->hitPointsRange);
}

// Root, then the projectile body (first child) and its target zone (second
// child, outside the body so that the two can meet).
void BuildShell(GameObject& root, const ShellSpec& spec) {
    Scene& s = root.scene();
    System::ConfigureCombatLayers(s.physics);
    GameObject* body = s.CreateGameObject("Shell", &root.transform());
    body->layer = System::kShellLayer;
    auto* rb = body->AddComponent<Rigidbody>();
    rb->mass = 1;
    rb->useGravity = false;
    body->AddComponent<SphereCollider>()->radius = spec.size;
    Show(*body, spec.name, spec.color);
    auto* light = body->AddComponent<System::ShellLight>();
    light->color = spec.color;
    auto* burst = body->AddComponent<System::ParticleBurst>();
    burst->color = spec.color;

    GameObject* zoneObject = s.CreateGameObject("TargetZone", &root.transform());
    zoneObject->layer = System::kShellLayer;
    auto* zone = zoneObject->AddComponent<SphereCollider>();
    zone->isTrigger = true;
    zone->radius = ShellTargetZoneRadius();
    zone->SetEnabled(false);

    auto* shell = body->AddComponent<System::System_Shell>();
    shell->thisRigidbody = rb;
    shell->thisLight = light;
    shell->explosion = burst;
    shell->speed = spec.speed;
    shell->targetZone = zone;
    shell->hitDestroy = spec.hitDestroy;
    shell->audioPlayer = &AudioPlayerPrefab();
    shell->audioClips = {spec.name + "_launch"};
}

void BuildEffect(GameObject& root, const EffectSpec& spec) {
    Show(root, spec.name, spec.color);
    root.transform().localScale = spec.size;
    if (spec.kind == "blood") root.AddComponent<TimedDestroy>()->lifetime = spec.lifetime;
}

}  // namespace

}  // namespace Tarnwick

namespace Tarnwick::System {

using namespace Platform;
using nlohmann::json;

ModelBuilders UnitModelBuilders() { return {BuildShell, BuildBuilding, BuildEffect, BuildWeapon}; }

void ConfigureCombatLayers(PhysicsWorld& physics) {
    for (int layer = 0; layer < 32; ++layer) {
        physics.SetLayerCollision(kFinderLayer, layer, layer == kUnitLayer);
        physics.SetLayerCollision(kShellLayer, layer, layer == kShellLayer);
    }
}

System_TargetFinde* AddTargetFinde(GameObject& body, float radius) {
    ConfigureCombatLayers(body.scene().physics);
    GameObject* zoneObject = body.scene().CreateGameObject("TargetFinde", &body.transform());
    zoneObject->layer = kFinderLayer;
    auto* zone = zoneObject->AddComponent<SphereCollider>();
    zone->isTrigger = true;
    zone->radius = radius;
    auto* finder = zoneObject->AddComponent<System_TargetFinde>();
    finder->targetFindeZone = zone;
    if (auto* unit = body.GetComponent<System_Unit>()) {
        unit->targetFinde = finder;
        unit->targetFindeRadius = radius;
        finder->unit = unit;
    }
    return finder;
}

Prefab MakeUnitTemplate(const Catalogue& catalogue, const UnitTemplateSettings& settings) {
    std::vector<Scriptables_Unit_Race*> races = catalogue.races;
    return {settings.name, [settings, races](GameObject& root) {
                Scene& s = root.scene();
                root.layer = kUnitLayer;
                auto* rb = root.AddComponent<Rigidbody>();
                rb->mass = settings.bodyMass;
                auto* body = root.AddComponent<CapsuleCollider>();
                body->radius = settings.bodyRadius;
                body->height = settings.bodyHeight;
                body->center = {0, settings.bodyHeight * 0.5f, 0};
                auto* unit = root.AddComponent<System_Unit>();
                auto* agent = root.AddComponent<NavMeshAgent>();
                agent->radius = settings.agentRadius;
                agent->height = settings.agentHeight;
                agent->acceleration = settings.agentAcceleration;
                agent->angularSpeed = settings.agentAngularSpeed;
                auto* obstacle = root.AddComponent<NavMeshObstacle>();
                obstacle->radius = settings.obstacleRadius;
                obstacle->height = settings.obstacleHeight;
                auto* animator = root.AddComponent<Animator>();
                if (settings.controller) animator->SetController(settings.controller);
                auto* highlight = root.AddComponent<HighlightEffect>();
                highlight->SetEnabled(false);
                auto* controller = root.AddComponent<System_Animation_Controller>();
                controller->unit = unit;
                controller->animator = animator;
                controller->animationPreferences = settings.animationPreferences;

                GameObject* skin = s.CreateGameObject("Body", &root.transform());
                auto* mesh = skin->AddComponent<SkinnedMeshRenderer>();
                GameObject* armature = s.CreateGameObject("Armature", &root.transform());
                auto bone = [&](const char* name, Vec3 at, Transform& parent) {
                    GameObject* b = s.CreateGameObject(name, &parent);
                    b->transform().localPosition = at;
                    return &b->transform();
                };
                bone("leftHand", settings.leftHand, *bone("leftForearm", settings.leftForearm, armature->transform()));
                bone("rightHand", settings.rightHand, *bone("rightForearm", settings.rightForearm, armature->transform()));

                if (settings.crowdPrototype >= 0) {
                    auto* instance = root.AddComponent<CrowdInstance>();
                    instance->prototypeIndex = settings.crowdPrototype;
                    controller->instancerPrefabGPUI = instance;
                }

                unit->rootSkin = mesh;
                unit->animationController = controller;
                unit->timeDead = settings.timeDead;
                unit->unitRaces = races;
                unit->highlightEffect = highlight;
                unit->teamColors = settings.teamColors;
                unit->navMeshAgent = agent;
                unit->navMeshObstacle = obstacle;
                AddTargetFinde(root, settings.targetFindeRadius);
            }};
}

Prefab MakeUnitTemplate(const Catalogue& catalogue) { return MakeUnitTemplate(catalogue, UnitTemplateSettings::Default()); }

const Prefab& RegisterUnitTemplate(PrefabRegistry& registry, const Catalogue& catalogue, const UnitTemplateSettings& settings) {
    if (const Prefab* existing = registry.Get(settings.name)) return *existing;
    return registry.Register(MakeUnitTemplate(catalogue, settings));
}

namespace {

std::optional<AnimationBehaviour> ParseBehaviour(const std::string& s) {
    for (int i = 0; i < 4; ++i)
        if (s == System_Animation_Controller::BehaviourName(static_cast<AnimationBehaviour>(i)))
            return static_cast<AnimationBehaviour>(i);
    return std::nullopt;
}

// Reads numbers and vectors of one object, reporting under its path.
struct Reader {
    const json& j;
    std::string path;
    DataErrors& errors;
    std::string At(const std::string& key) const { return path.empty() ? key : path + "." + key; }
    bool Has(const std::string& key) const { return j.is_object() && j.contains(key); }
    float Number(const std::string& key, float fallback, float min) const {
        if (!Has(key)) return fallback;
        const json& v = j.at(key);
        if (!v.is_number() || v.get<float>() < min) {
            errors.Add(At(key), "expected a number of at least " + std::to_string(min));
            return fallback;
        }
        return v.get<float>();
    }
    Vec3 Vector(const json& v, const std::string& where, Vec3 fallback) const {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
            errors.Add(where, "expected three numbers");
            return fallback;
        }
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    }
    Reader Object(const std::string& key) const {
        static const json empty = json::object();
        if (!Has(key)) return {empty, At(key), errors};
        if (!j.at(key).is_object()) {
            errors.Add(At(key), "expected an object");
            return {empty, At(key), errors};
        }
        return {j.at(key), At(key), errors};
    }
};

}  // namespace

UnitTemplateSettings UnitTemplateSettings::Parse(const json& doc, const std::string& file, const AnimationLibrary& animations) {
    DataErrors errors(file);
    UnitTemplateSettings s;
    Reader top{doc, "", errors};
    if (!doc.is_object()) errors.Add("", "expected a JSON object");
    Reader t = top.Object("unitTemplate");
    if (t.Has("name")) {
        if (!t.j.at("name").is_string() || t.j.at("name").get<std::string>().empty())
            errors.Add(t.At("name"), "expected a name");
        else
            s.name = t.j.at("name").get<std::string>();
    }
    Reader body = t.Object("body");
    s.bodyRadius = body.Number("radius", s.bodyRadius, 0.01f);
    s.bodyHeight = body.Number("height", s.bodyHeight, 0.01f);
    s.bodyMass = body.Number("mass", s.bodyMass, 0.001f);
    Reader agent = t.Object("agent");
    s.agentRadius = agent.Number("radius", s.agentRadius, 0.01f);
    s.agentHeight = agent.Number("height", s.agentHeight, 0.01f);
    s.agentAcceleration = agent.Number("acceleration", s.agentAcceleration, 0);
    s.agentAngularSpeed = agent.Number("angularSpeed", s.agentAngularSpeed, 0);
    Reader obstacle = t.Object("obstacle");
    s.obstacleRadius = obstacle.Number("radius", s.obstacleRadius, 0.01f);
    s.obstacleHeight = obstacle.Number("height", s.obstacleHeight, 0.01f);
    s.targetFindeRadius = t.Number("targetFindeRadius", s.targetFindeRadius, 0.01f);
    s.timeDead = t.Number("timeDead", s.timeDead, 0);
    if (t.Has("teamColors")) {
        const json& c = t.j.at("teamColors");
        if (!c.is_array() || c.size() != 2) {
            errors.Add(t.At("teamColors"), "expected two colours (local player, others)");
        } else {
            for (std::size_t i = 0; i < 2; ++i) {
                Vec3 v = t.Vector(c[i], t.At("teamColors") + "[" + std::to_string(i) + "]", {1, 1, 1});
                s.teamColors[i] = {v.x, v.y, v.z, 1};
            }
        }
    }
    std::string controller = "Humanoid";
    if (t.Has("animatorController")) {
        if (t.j.at("animatorController").is_string())
            controller = t.j.at("animatorController").get<std::string>();
        else
            errors.Add(t.At("animatorController"), "expected a controller name");
    }
    s.controller = animations.GetController(controller);
    if (!s.controller) errors.Add(t.At("animatorController"), "unknown animator controller \"" + controller + "\"");
    Reader bones = t.Object("bones");
    auto bone = [&](const char* name, Vec3& out) {
        if (bones.Has(name)) out = bones.Vector(bones.j.at(name), bones.At(name), out);
    };
    bone("leftForearm", s.leftForearm);
    bone("leftHand", s.leftHand);
    bone("rightForearm", s.rightForearm);
    bone("rightHand", s.rightHand);
    const json prefs = t.Has("animationPreferences") ? t.j.at("animationPreferences") : json();
    if (!prefs.is_array() || prefs.size() != 4) {
        errors.Add(t.At("animationPreferences"), "expected four entries (Idle, Run, Attack, Dead)");
    } else {
        for (std::size_t i = 0; i < prefs.size(); ++i) {
            const std::string where = t.At("animationPreferences") + "[" + std::to_string(i) + "]";
            const json& p = prefs[i];
            System_Animation_Preference pref;
            auto behaviour = p.is_object() && p.contains("animationBehaviour") && p["animationBehaviour"].is_string()
                                 ? ParseBehaviour(p["animationBehaviour"].get<std::string>())
                                 : std::nullopt;
            if (!behaviour) {
                errors.Add(where + ".animationBehaviour", "expected Idle, Run, Attack or Dead");
                continue;
            }
            // Entries sit at the position of their behaviour's value.
            if (static_cast<std::size_t>(*behaviour) != i)
                errors.Add(where + ".animationBehaviour", "entry " + std::to_string(i) + " must describe " +
                                                              System_Animation_Controller::BehaviourName(static_cast<AnimationBehaviour>(i)));
            pref.animationBehaviour = *behaviour;
            pref.namePreference = p.value("namePreference", std::string());
            pref.animationName = p.value("animationName", std::string());
            if (!p.contains("indexClipGPUI") || !p["indexClipGPUI"].is_number_integer() || p["indexClipGPUI"].get<int>() < 0)
                errors.Add(where + ".indexClipGPUI", "expected a clip number of at least 0");
            else
                pref.indexClipGPUI = p["indexClipGPUI"].get<int>();
            s.animationPreferences.push_back(pref);
        }
    }
    Reader building = top.Object("building");
    s.buildingTargetFindeRadius = building.Number("targetFindeRadius", s.buildingTargetFindeRadius, 0.01f);
    s.buildingTimeDead = building.Number("timeDead", s.buildingTimeDead, 0);
    errors.ThrowIfAny();
    return s;
}

UnitTemplateSettings UnitTemplateSettings::Load(const std::string& path, const AnimationLibrary& animations) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(FormatDataError(path, "", "cannot be read"));
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    json doc;
    try {
        doc = json::parse(ss.str());
    } catch (const json::parse_error& e) {
        throw DataError(FormatDataError(name, "", std::string("not valid JSON: ") + e.what()));
    }
    return Parse(doc, name, animations);
}

std::string UnitTemplateSettings::DefaultPath() { return Platform::DataDir() + "/units.json"; }

const UnitTemplateSettings& UnitTemplateSettings::Default() {
    static const UnitTemplateSettings settings =
        Load(DefaultPath(), AnimationLibrary::Load(AnimationLibrary::DefaultPath()));
    return settings;
}

}  // namespace Tarnwick::System
