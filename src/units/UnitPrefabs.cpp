// Scene objects of the catalogue's models: weapon models, building levels,
// projectiles and effects.
#include "battle/Catalogue.h"
#include "platform/Renderer.h"
#include "units/System_Base_AttackPoint.h"
#include "units/System_Base_Components.h"
#include "units/System_Base_HitPoint.h"
#include "units/System_Weapon.h"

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

void BuildWeapon(GameObject& root, const System::System_Weapon& tmpl) {
    Show(root, tmpl.name, Color::white());
    auto* model = root.GetComponent<System::System_Weapon>();
    if (model && tmpl.attackType == System::AttackType::range) {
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
        // Turrets fire only while their base is active.
        turret->SetEnabled(false);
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

void BuildShell(GameObject& root, const ShellSpec& spec) {
    GameObject* body = root.scene().CreateGameObject("Shell", &root.transform());
    auto* rb = body->AddComponent<Rigidbody>();
    rb->mass = 1;
    Show(*body, spec.name, spec.color);
}

void BuildEffect(GameObject& root, const EffectSpec& spec) {
    Show(root, spec.name, spec.color);
    root.transform().localScale = spec.size;
    if (spec.kind == "blood") root.AddComponent<TimedDestroy>()->lifetime = spec.lifetime;
}

}  // namespace

ModelBuilders Catalogue::DefaultBuilders() { return {BuildShell, BuildBuilding, BuildEffect, BuildWeapon}; }

}  // namespace Tarnwick
