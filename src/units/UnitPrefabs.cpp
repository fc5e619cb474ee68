// Scene objects of the catalogue's models (weapon models, building levels,
// projectiles, effects) and the unit template.
#include <nlohmann/json.hpp>

#include "catalogue/Catalogue.h"
#include "platform/CrowdRenderer.h"
#include "platform/DataDir.h"
#include "platform/DataReader.h"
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
    // The delay is read in Start rather than on creation, because BuildEffect sets lifetime only
    // after AddComponent has returned.
    void Start() override { scene().Destroy(&gameObject(), lifetime); }
};

// One name serves as both mesh and material, so a model's look is found under a single key. The
// renderer is returned so that a caller can go on adjusting it.
MeshRenderer* Show(GameObject& o, const std::string& mesh, Color color) {
    auto* r = o.AddComponent<MeshRenderer>();
    r->sharedMesh = mesh;
    r->sharedMaterial = mesh;
    r->color = color;
    return r;
}

// The sound player that weapons and projectiles create where a sound is heard.
const Prefab& AudioPlayerPrefab() {
    // The function-local static is built on first use and then lives until the program ends.
    // Weapons and shells store its address, so it must not become a temporary or a per-call
    // object.
    static const Prefab prefab{"AudioPlayer", [](GameObject& root) { root.AddComponent<System::System_AudioPlayer>(); }};
    return prefab;
}

float ShellTargetZoneRadius() { return 1.0f; }

// Turns a bare root object into a weapon model. The template's values are copied first and the
// audio player is set afterwards, so the pointer to the shared player is what remains. Melee
// models get no spawn point child here.
void BuildWeapon(GameObject& root, const WeaponTemplate& tmpl) {
    auto* model = root.AddComponent<System::System_Weapon>();
    model->CopyValuesFrom(tmpl);
    Show(root, tmpl.name, Color::white());
    model->audioPlayer = &AudioPlayerPrefab();
    if (tmpl.attackType == System::AttackType::range) {
        GameObject* point = root.scene().CreateGameObject("SpawnShellPoint", &root.transform());
        // The point sits 0.6 along the model's local z axis. As a child of the model it follows
        // the weapon when the hand that carries it moves.
        point->transform().localPosition = {0, 0, 0.6f};
        model->spawnShellPoint = &point->transform();
    }
}

// Builds one building level from its spec: the root shows the mesh, and each turret and hit point
// becomes a child object. The component on the root collects them in spec order, so element i of a
// list belongs to element i of the spec's list.
void BuildBuilding(GameObject& root, const BuildingSpec& spec) {
    Scene& s = root.scene();
    Show(root, spec.mesh, spec.color)->color = spec.color;
    auto* parts = root.AddComponent<System::System_Base_Components>();
    for (std::size_t i = 0; i < spec.turrets.size(); ++i) {
        const TurretSpec& t = spec.turrets[i];
        // Object names count from 1 while the lists count from 0, so "Turret 1" is
        // attackPoints[0].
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
    // Melee and range points are built alike. The kind stored on each point and the list that
    // receives it are passed together and must match, as nothing here checks that a range point
    // went into the range list.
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
    // Building a shell sets the layer rules itself, so projectiles work in a scene where no finder
    // zone has been added yet. The rules are the same on every call, so repeating them changes
    // nothing.
    System::ConfigureCombatLayers(s.physics);
    GameObject* body = s.CreateGameObject("Shell", &root.transform());
    body->layer = System::kShellLayer;
    auto* rb = body->AddComponent<Rigidbody>();
    rb->mass = 1;
    // Without gravity the flight depends on the velocity the body is given and does not sag on the
    // way.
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
    // The zone starts switched off, so it cannot report an overlap until it is enabled. The shell
    // component receives it below as targetZone for that purpose.
    zone->SetEnabled(false);

    // The shell component comes last because it takes pointers to the rigid body, light, burst and
    // zone made above. It sits on the body, not on the root, so the root is its parent.
    auto* shell = body->AddComponent<System::System_Shell>();
    shell->thisRigidbody = rb;
    shell->thisLight = light;
    shell->explosion = burst;
    shell->speed = spec.speed;
    shell->targetZone = zone;
    shell->hitDestroy = spec.hitDestroy;
    shell->audioPlayer = &AudioPlayerPrefab();
    // The clip name is derived from the shell's name: a spec called "arrow" plays "arrow_launch".
    shell->audioClips = {spec.name + "_launch"};
}

// Only effects of the kind "blood" remove themselves, after spec.lifetime. For other kinds the
// lifetime is not used, and the object stays until something else destroys it.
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

// The builders are matched to the members of ModelBuilders by position, so this order must follow
// the order of that struct's members.
ModelBuilders UnitModelBuilders() { return {BuildShell, BuildBuilding, BuildEffect, BuildWeapon}; }

void ConfigureCombatLayers(PhysicsWorld& physics) {
    // Goes through the 32 layers, 0 to 31, and writes both rules for each. Layer 8 gives finder on
    // and shell off, layer 10 gives finder off and shell on, and layer 9 gives both off, so finder
    // zones ignore each other. The pair 9 and 10 is written twice, and both times as off, so the
    // order of the passes does not matter. Pairs without a finder or shell layer keep their
    // setting.
    for (int layer = 0; layer < 32; ++layer) {
        physics.SetLayerCollision(kFinderLayer, layer, layer == kUnitLayer);
        physics.SetLayerCollision(kShellLayer, layer, layer == kShellLayer);
    }
}

// The zone is a child object because it needs the finder layer, while the body keeps its own
// layer.
System_TargetFinde* AddTargetFinde(GameObject& body, float radius) {
    ConfigureCombatLayers(body.scene().physics);
    GameObject* zoneObject = body.scene().CreateGameObject("TargetFinde", &body.transform());
    zoneObject->layer = kFinderLayer;
    auto* zone = zoneObject->AddComponent<SphereCollider>();
    zone->isTrigger = true;
    zone->radius = radius;
    auto* finder = zoneObject->AddComponent<System_TargetFinde>();
    finder->targetFindeZone = zone;
    // The links are made only if the body already has its System_Unit, so that component must be
    // added before this call. For a body without one, the caller gets the finder back and has to
    // do the linking itself.
    if (auto* unit = body.GetComponent<System_Unit>()) {
        unit->targetFinde = finder;
        unit->targetFindeRadius = radius;
        finder->unit = unit;
    }
    return finder;
}

Prefab MakeUnitTemplate(const Catalogue& catalogue, const UnitTemplateSettings& settings) {
    std::vector<Scriptables_Unit_Race*> races = catalogue.races;
    // The lambda runs later, each time the prefab is instantiated, so settings and races are
    // captured by copy and may outlive the arguments. Only the race pointers are copied: the race
    // objects themselves must live as long as the prefab is in use.
    return {settings.name, [settings, races](GameObject& root) {
                Scene& s = root.scene();
                root.layer = kUnitLayer;
                auto* rb = root.AddComponent<Rigidbody>();
                rb->mass = settings.bodyMass;
                auto* body = root.AddComponent<CapsuleCollider>();
                body->radius = settings.bodyRadius;
                body->height = settings.bodyHeight;
                // The capsule is centred at half its height, which puts the root's origin at the
                // feet: a height of 2.0 gives a centre at y = 1.0.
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
                // Creates one named bone at a local position and returns its transform, so that a
                // call can serve as the parent argument of the next one.
                auto bone = [&](const char* name, Vec3 at, Transform& parent) {
                    GameObject* b = s.CreateGameObject(name, &parent);
                    b->transform().localPosition = at;
                    return &b->transform();
                };
                bone("leftHand", settings.leftHand, *bone("leftForearm", settings.leftForearm, armature->transform()));
                // The forearm is created first, as the argument, and the hand's offset counts from
                // it. With the default values the right hand ends up at (0.35, 1.25 - 0.28, 0.05)
                // = (0.35, 0.97, 0.05) below the armature.
                bone("rightHand", settings.rightHand, *bone("rightForearm", settings.rightForearm, armature->transform()));

                // Zero is a valid prototype index, so the test is for negative values. Without a
                // prototype the controller's instancer pointer is not set here.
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
                // This must follow the creation of the unit component, since AddTargetFinde looks
                // it up on the root to link the two and to store the radius.
                AddTargetFinde(root, settings.targetFindeRadius);
            }};
}

Prefab MakeUnitTemplate(const Catalogue& catalogue) { return MakeUnitTemplate(catalogue, UnitTemplateSettings::Default()); }

const Prefab& RegisterUnitTemplate(PrefabRegistry& registry, const Catalogue& catalogue, const UnitTemplateSettings& settings) {
    // The first registration of a name wins. A later call with the same name returns the existing
    // prefab and ignores its own catalogue and settings.
    if (const Prefab* existing = registry.Get(settings.name)) return *existing;
    return registry.Register(MakeUnitTemplate(catalogue, settings));
}


// Fills a settings object that starts with the defaults of the struct, so an optional value that
// is absent keeps its default. Problems are gathered in the reader and thrown together at the end,
// which lets one run report a whole list of mistakes.
UnitTemplateSettings UnitTemplateSettings::Parse(const json& doc, const std::string& file, const AnimationLibrary& animations) {
    DataReader reader(file);
    DataNode root = reader.Root(doc);
    UnitTemplateSettings s;
    if (!root.IsObject()) reader.ThrowIfAny();
    // Bodies and zones smaller than a centimetre, or larger than a battlefield, are slips of the pen.
    constexpr Range kLength = Range::Between(0.01, 1000);
    static const json empty = json::object();
    // Gives an optional section, or an empty object in its place when it is absent. The reads on
    // it can then run without a check, and the node still carries the section's path for messages.
    auto object = [&](const DataNode& parent, const char* member) {
        auto n = parent.Object(member, Need::Optional);
        return n ? *n : DataNode(reader, empty, parent.At(member));
    };
    DataNode t = object(root, "unitTemplate");
    t.Read("name", s.name, Need::Optional, Empty::Refused);
    DataNode body = object(t, "body");
    body.Read("radius", s.bodyRadius, Need::Optional, kLength);
    body.Read("height", s.bodyHeight, Need::Optional, kLength);
    body.Read("mass", s.bodyMass, Need::Optional, Range::Between(0.001, 1e6));
    DataNode agent = object(t, "agent");
    agent.Read("radius", s.agentRadius, Need::Optional, kLength);
    agent.Read("height", s.agentHeight, Need::Optional, kLength);
    agent.Read("acceleration", s.agentAcceleration, Need::Optional, Range::Between(0, 1e4));
    agent.Read("angularSpeed", s.agentAngularSpeed, Need::Optional, Range::Between(0, 1e5));
    DataNode obstacle = object(t, "obstacle");
    obstacle.Read("radius", s.obstacleRadius, Need::Optional, kLength);
    obstacle.Read("height", s.obstacleHeight, Need::Optional, kLength);
    t.Read("targetFindeRadius", s.targetFindeRadius, Need::Optional, kLength);
    t.Read("timeDead", s.timeDead, Need::Optional, Range::Between(0, 3600));
    // The two entries replace the two default team colours position by position. If the member is
    // absent, or is not a list of two, the defaults stay and the items are not touched.
    if (auto colors = t.Get("teamColors", Need::Optional); colors && colors->IsList(Count::Exactly(2))) {
        auto items = colors->Items();
        for (std::size_t i = 0; i < 2; ++i) items[i].As(s.teamColors[i]);
    }
    std::string controller = "Humanoid";
    t.Read("animatorController", controller, Need::Optional, Empty::Refused);
    // The lookup also runs for the default name, so the library must contain "Humanoid" unless the
    // file names another controller.
    s.controller = animations.GetController(controller);
    if (!s.controller) reader.Add(t.At("animatorController"), NoSuchProblem("animator controller", controller));
    DataNode bones = object(t, "bones");
    constexpr Range kBoneOffset = Range::Between(-100, 100);
    bones.Read("leftForearm", s.leftForearm, Need::Optional, kBoneOffset);
    bones.Read("leftHand", s.leftHand, Need::Optional, kBoneOffset);
    bones.Read("rightForearm", s.rightForearm, Need::Optional, kBoneOffset);
    bones.Read("rightHand", s.rightHand, Need::Optional, kBoneOffset);
    // Entries sit at the position of their behaviour's value: Idle, Run, Attack, Dead.
    const std::array<const char*, 4> behaviours{
        System_Animation_Controller::BehaviourName(AnimationBehaviour::Idle),
        System_Animation_Controller::BehaviourName(AnimationBehaviour::Run),
        System_Animation_Controller::BehaviourName(AnimationBehaviour::Attack),
        System_Animation_Controller::BehaviourName(AnimationBehaviour::Dead)};
    // Unlike the optional members above, this list is required: one entry for each of the four
    // behaviours.
    const auto prefs = t.List("animationPreferences", Need::Required, Count::Exactly(behaviours.size()));
    for (std::size_t i = 0; i < prefs.size(); ++i) {
        const DataNode& p = prefs[i];
        if (!p.IsObject()) continue;
        System_Animation_Preference pref;
        if (!p.ReadName("animationBehaviour", pref.animationBehaviour, behaviours, Need::Required)) continue;
        // The position must equal the enum value. An entry at index 1 that names Attack has the
        // value 2, so it is reported as having to describe Run. Reading goes on after that, so the
        // other members of the entry are checked too.
        if (static_cast<std::size_t>(pref.animationBehaviour) != i)
            p.Error("animationBehaviour", std::string("entry ") + std::to_string(i) + " must describe " + behaviours[i]);
        p.Read("namePreference", pref.namePreference, Need::Optional);
        p.Read("animationName", pref.animationName, Need::Optional);
        p.Read("indexClipGPUI", pref.indexClipGPUI, Need::Required, Range::AtLeast(0));
        s.animationPreferences.push_back(pref);
    }
    DataNode building = object(root, "building");
    building.Read("targetFindeRadius", s.buildingTargetFindeRadius, Need::Optional, kLength);
    building.Read("timeDead", s.buildingTimeDead, Need::Optional, Range::Between(0, 3600));
    // Nothing is returned while a problem is on record, so callers do not see half-read settings.
    reader.ThrowIfAny();
    return s;
}

UnitTemplateSettings UnitTemplateSettings::Load(const std::string& path, const AnimationLibrary& animations) {
    // The path is passed on to Parse as well, where it names the file in the error messages.
    return Parse(DataReader(path).Parse(DataReader::ReadFile(path)), path, animations);
}

std::string UnitTemplateSettings::DefaultPath() { return Platform::DataDir() + "/units.json"; }

const UnitTemplateSettings& UnitTemplateSettings::Default() {
    // The initialiser runs once, on first use, even with several threads. If loading throws, the
    // static stays uninitialised and the next call tries again. The animation library is a
    // temporary here, but the settings share ownership of their controller, which therefore
    // survives it.
    static const UnitTemplateSettings settings =
        Load(DefaultPath(), AnimationLibrary::Load(AnimationLibrary::DefaultPath()));
    return settings;
}

}  // namespace Tarnwick::System
