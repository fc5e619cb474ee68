#include "app/WindowScene.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleScene.h"
#include "catalogue/Scriptables_Unit_Race.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Physics.h"
#include "platform/Renderer.h"
#include "platform/Widgets.h"

namespace Tarnwick::App {

using namespace Platform;

namespace {

const std::array<Color, 2> kTeamColors{Color{0.2f, 0.45f, 1.0f, 1}, Color{1.0f, 0.25f, 0.2f, 1}};

// Walks a body to its fighting line, then fights there; archers shoot.
class Marcher : public Component {
public:
    float lineZ = 0;
    float direction = 1;  // +1 walks towards +z
    float speed = 3.5f;
    bool ranged = false;
    float health = 1;
    std::function<void(Marcher&)> onShoot;
    float cooldown = 0;

    void Update() override {
        auto* a = gameObject().GetComponent<Animator>();
        float dt = scene().time.deltaTime;
        Vec3 p = transform().localPosition;
        if (health <= 0) {
            Set(a, "Dead");
            return;
        }
        float stop = ranged ? lineZ - direction * 12.0f : lineZ;
        if ((stop - p.z) * direction > 0.05f) {
            p.z += direction * std::min(speed * dt, std::fabs(stop - p.z));
            transform().localPosition = p;
            Set(a, "Run");
        } else {
            Set(a, "Attack");
            cooldown -= dt;
            if (ranged && cooldown <= 0 && onShoot) {
                cooldown = 1.5f;
                onShoot(*this);
            }
        }
    }

private:
    void Set(Animator* a, const char* state) {
        if (!a || current_ == state) return;
        for (const char* s : {"Idle", "Run", "Attack", "Dead"}) a->SetBool(s, std::string_view(s) == state);
        current_ = state;
    }
    std::string current_;
};

// A projectile on a ballistic arc from start to end; calls onArrive there.
class Flight : public Component {
public:
    Vec3 start, end;
    float duration = 1;
    std::function<void(Vec3)> onArrive;
    void Update() override {
        t_ += scene().time.deltaTime;
        float k = std::min(1.0f, t_ / duration);
        Vec3 p = Vec3::Lerp(start, end, k);
        p.y += std::sin(k * Mathf::PI) * 6.0f;
        Vec3 next = Vec3::Lerp(start, end, std::min(1.0f, k + 0.02f));
        next.y += std::sin(std::min(1.0f, k + 0.02f) * Mathf::PI) * 6.0f;
        transform().localPosition = p;
        if ((next - p).sqrMagnitude() > 1e-6f) transform().localRotation = Quat::LookRotation(next - p);
        if (k >= 1.0f) {
            if (onArrive) onArrive(p);
            scene().Destroy(&gameObject());
            onArrive = nullptr;
        }
    }

private:
    float t_ = 0;
};

class Drift : public Component {
public:
    float speed = 2;
    float endX = 140;
    void Update() override {
        Vec3 p = transform().localPosition;
        p.x += speed * scene().time.deltaTime;
        if (p.x > endX) p.x = -endX;
        transform().localPosition = p;
    }
};

}  // namespace

std::vector<Render::ModelLook> CatalogueLooks(const Catalogue& catalogue) {
    std::vector<Render::ModelLook> out;
    for (const auto& [mesh, look] : catalogue.Looks()) {
        Render::ModelLook l;
        l.mesh = mesh;
        switch (look.kind) {
            case ModelLook::Kind::Unit: l.kind = Render::ModelKind::Unit; break;
            case ModelLook::Kind::Weapon: l.kind = Render::ModelKind::Weapon; break;
            case ModelLook::Kind::Building: l.kind = Render::ModelKind::Building; break;
            case ModelLook::Kind::Shell: l.kind = Render::ModelKind::Shell; break;
            case ModelLook::Kind::Blood: l.kind = Render::ModelKind::Blood; break;
            case ModelLook::Kind::Terrain: l.kind = Render::ModelKind::Terrain; break;
        }
        l.model = look.model;
        l.hasColor = look.hasColor;
        l.color = look.color;
        l.width = look.width;
        l.length = look.length;
        l.level = look.level;
        l.parts = look.parts;
        l.glowRadius = look.glowRadius;
        l.glowColor = look.glowColor;
        l.size = look.size;
        out.push_back(std::move(l));
    }
    return out;
}

struct CatalogueScene::Impl {
    std::vector<Ref<Marcher>> units;
    std::vector<Ref<GameObject>> buildings;
    Ref<Text> goldText;
    std::vector<Subscription> subscriptions;
};

CatalogueScene::CatalogueScene(Options options)
    : options_(options), impl_(std::make_unique<Impl>()) {
    catalogue_ = BattleAssets::LoadCatalogue();
    battlefield_ = LoadBattlefield(DefaultBattlefieldPath());
    AnimationLibrary animations = AnimationLibrary::Load(AnimationLibrary::DefaultPath());
    for (const auto& c : animations.controllers())
        if (!humanoid_) humanoid_ = c;
    scene_ = std::make_unique<Scene>("window", options.seed);
    Scene& s = *scene_;
    AnimationSystem::Ensure(s);

    GameObject* cam = s.CreateGameObject("Camera");
    cam->AddComponent<Camera>();
    cam->transform().localPosition = {0, 21, -100};
    cam->transform().localRotation = Quat::Euler(17, 0, 0);

    for (int side = 0; side < 2; ++side) {
        auto* race = catalogue_->races.at(static_cast<std::size_t>(options.races[static_cast<std::size_t>(side)]));
        const BattlefieldBox& place = battlefield_.bases.at(static_cast<std::size_t>(side));
        Vec3 at{place.center.x, battlefield_.groundCenter.y, place.center.z};
        Quat yaw = Quat::Euler(0, place.yaw, 0);
        if (race->baseTerrain) s.Instantiate(*race->baseTerrain, at + Vec3{0, 0.05f, 0}, yaw);
        if (race->raceBace && !race->raceBace->prefabsBases.empty() && race->raceBace->prefabsBases[0])
            impl_->buildings.emplace_back(s.Instantiate(*race->raceBace->prefabsBases[0], at, yaw));
        for (int j = 0; j < options.unitsPerSide; ++j) {
            // Rows of up to ten, two metres apart; a large crowd just gets deeper.
            const int columns = std::min(10, std::max(1, options.unitsPerSide));
            float x = -1.5f * static_cast<float>(columns - 1) + 3.0f * static_cast<float>(j % columns);
            float z = (side == 0 ? -54.0f : -14.0f) + (side == 0 ? -1.0f : 1.0f) * 2.5f * static_cast<float>(j / columns);
            SpawnUnit(side, j % 5, {x, 0, z});
        }
    }
    // One fallen body per side shows the dead pose.
    for (int side = 0; side < 2; ++side)
        for (auto& u : impl_->units)
            if (u && (u->direction > 0) == (side == 0)) {
                u->health = 0;
                u->transform().localPosition.z += side == 0 ? 12.0f : -12.0f;
                break;
            }

    for (int i = 0; i < 7; ++i) {
        GameObject* cloud = s.CreateGameObject("Cloud");
        auto* r = cloud->AddComponent<MeshRenderer>();
        r->sharedMesh = "cloud";
        r->color = options.skyVariant == 1 ? Color{0.95f, 0.8f, 0.75f, 1} : Color{1, 1, 1, 1};
        float size = 14.0f + static_cast<float>(s.random.Range(0, 20));
        cloud->transform().localPosition = {-120.0f + 40.0f * static_cast<float>(i), 48.0f + static_cast<float>(s.random.Range(0, 10)),
                                            -60.0f + 25.0f * static_cast<float>(i % 5)};
        cloud->transform().localScale = {size, size * 0.35f, size * 0.7f};
        cloud->AddComponent<Drift>()->speed = 1.5f + 0.3f * static_cast<float>(i % 3);
    }
    BuildHud();
}

CatalogueScene::~CatalogueScene() = default;

int CatalogueScene::unitCount() const {
    return static_cast<int>(std::count_if(impl_->units.begin(), impl_->units.end(), [](const Ref<Marcher>& m) { return bool(m); }));
}

bool CatalogueScene::SpawnUnit(int side, int type, Vec3 position) {
    Scene& s = *scene_;
    auto* race = catalogue_->races.at(static_cast<std::size_t>(options_.races[static_cast<std::size_t>(side)]));
    if (type < 0 || type >= static_cast<int>(race->unitTypes.size())) return false;
    const Scriptables_Unit_Type& t = *race->unitTypes[static_cast<std::size_t>(type)];
    GameObject* body = s.CreateGameObject("Unit");
    body->transform().localPosition = position;
    body->transform().localRotation = Quat::Euler(0, side == 0 ? 0.0f : 180.0f, 0);
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    skin->sharedMesh = t.skinUnit;
    skin->sharedMaterial = t.skinUnit;
    auto* h = body->AddComponent<HighlightEffect>();
    h->seeThroughBorderColor = h->seeThroughTintColor = kTeamColors[static_cast<std::size_t>(side)];
    auto* animator = body->AddComponent<Animator>();
    if (humanoid_) animator->SetController(humanoid_);
    auto bone = [&](const char* forearm, const char* hand, Vec3 at) {
        GameObject* f = s.CreateGameObject(forearm, &body->transform());
        f->transform().localPosition = at;
        GameObject* hd = s.CreateGameObject(hand, &f->transform());
        hd->transform().localPosition = {0, -0.28f, 0.05f};
        return std::pair{f, hd};
    };
    auto [lf, lh] = bone("leftForearm", "leftHand", {-0.35f, 1.25f, 0});
    auto [rf, rh] = bone("rightForearm", "rightHand", {0.35f, 1.25f, 0});
    auto attach = [&](const WeaponTemplate* w) {
        if (!w || !w->weaponObject) return;
        GameObject* b = w->weaponBone == System::WeaponBone::leftHand       ? lh
                        : w->weaponBone == System::WeaponBone::rightHand    ? rh
                        : w->weaponBone == System::WeaponBone::leftForearm ? lf
                                                                           : rf;
        GameObject* copy = s.Instantiate(*w->weaponObject, {}, {}, &b->transform());
        copy->transform().localPosition = w->offsetPosition;
        copy->transform().localRotation = Quat::Euler(w->spawnRotation);
    };
    attach(t.weapon);
    if (t.hasShield) attach(t.shield);

    auto* m = body->AddComponent<Marcher>();
    m->direction = side == 0 ? 1.0f : -1.0f;
    m->lineZ = side == 0 ? -34.0f : -30.0f;
    m->speed = 3.0f + 0.1f * static_cast<float>(type);
    m->ranged = t.weapon && t.weapon->attackType == System::AttackType::range;
    std::string raceName(ToString(static_cast<TypeRace>(options_.races[static_cast<std::size_t>(side)])));
    const ShellSpec* shell = catalogue_->Shell(raceName + (type == 1 ? "_arrow" : "_fire_bolt"));
    const Prefab* blood = catalogue_->races.at(static_cast<std::size_t>(options_.races[static_cast<std::size_t>(1 - side)]))->blodEffect;
    m->onShoot = [this, shell, blood, side](Marcher& from) {
        Scene& sc = *scene_;
        GameObject* p = sc.CreateGameObject("Shell");
        auto* r = p->AddComponent<MeshRenderer>();
        r->sharedMesh = shell ? shell->name : "arrow";
        r->color = shell ? shell->color : Color{1, 0.9f, 0.6f, 1};
        auto* f = p->AddComponent<Flight>();
        f->start = from.transform().position() + Vec3{0, 1.4f, 0};
        f->end = {f->start.x + static_cast<float>(sc.random.Range(-3, 4)), 1.0f, side == 0 ? -28.0f : -36.0f};
        f->duration = 1.1f;
        p->transform().localPosition = f->start;
        f->onArrive = [&sc, blood](Vec3 at) {
            if (blood) sc.Instantiate(*blood, at);
        };
    };
    impl_->units.emplace_back(m);
    return true;
}

void CatalogueScene::BuildHud() {
    Scene& s = *scene_;
    const int lang = options_.language;
    GameObject* canvas = s.CreateGameObject("HUD");
    canvas->AddComponent<Canvas>();
    auto text = [&](Transform* parent, const std::string& value, Vec2 at, Vec2 size, Color c = Color::white()) {
        GameObject* o = s.CreateGameObject("Text", parent);
        auto* t = o->AddComponent<Text>();
        t->text = value;
        t->color = c;
        t->position = at;
        t->size = size;
        return t;
    };
    auto* race = catalogue_->races.at(static_cast<std::size_t>(options_.races[0]));
    auto* enemy = catalogue_->races.at(static_cast<std::size_t>(options_.races[1]));
    const auto& title = race->raceBace ? race->raceBace->gameRaceNames : Texts2{"", ""};
    const auto& enemyTitle = enemy->raceBace ? enemy->raceBace->gameRaceNames : Texts2{"", ""};
    text(&canvas->transform(), title[0] + " / " + title[1] + "  vs  " + enemyTitle[0] + " / " + enemyTitle[1], {20, 20},
         {900, 40}, Color{1, 0.9f, 0.4f, 1});
    impl_->goldText = text(&canvas->transform(), "", {20, 70}, {300, 36});
    GameObject* row = s.CreateGameObject("Buttons", &canvas->transform());
    for (int i = 0; i < static_cast<int>(race->unitTypes.size()); ++i) {
        const Scriptables_Unit_Type& t = *race->unitTypes[static_cast<std::size_t>(i)];
        GameObject* b = s.CreateGameObject("Button", &row->transform());
        auto* button = b->AddComponent<Button>();
        button->position = {460.0f + 200.0f * static_cast<float>(i), 960};
        button->size = {190, 90};
        text(&b->transform(), t.GetUnitName(lang), button->position + Vec2{12, 10}, {170, 32});
        text(&b->transform(), std::to_string(t.priceGold), button->position + Vec2{12, 50}, {170, 30}, Color{1, 0.85f, 0.3f, 1});
        impl_->subscriptions.push_back(button->onClick.Subscribe([this, i, price = t.priceGold] {
            if (gold_ < static_cast<float>(price)) return;
            gold_ -= static_cast<float>(price);
            SpawnUnit(0, i, {static_cast<float>(scene_->random.Range(-10, 11)), 0, -55});
        }));
    }
}

void CatalogueScene::CollectHealthBars(Scene&, std::vector<Render::HealthBar>& out) {
    for (auto& u : impl_->units)
        if (u && u->health > 0) {
            Render::HealthBar b;
            b.worldPosition = u->transform().position() + Vec3{0, 2.3f, 0};
            b.fraction = u->health;
            b.color = kTeamColors[u->direction > 0 ? 0 : 1];
            out.push_back(b);
        }
    // The own building's health is a HUD text; only the enemy's gets a bar.
    for (std::size_t i = 1; i < impl_->buildings.size(); ++i)
        if (auto& b = impl_->buildings[i]) {
            Render::HealthBar bar;
            bar.worldPosition = b->transform().position() + Vec3{0, 16, 0};
            bar.fraction = 1;
            bar.large = true;
            bar.color = kTeamColors[i % 2];
            if (i == 1) bar.label = options_.language == 1 ? "База противника (1 lvl):" : "Enemy base (1 lvl):";
            out.push_back(bar);
        }
    if (impl_->goldText) impl_->goldText->text = (options_.language == 1 ? "Золото: " : "Gold: ") + FormatFloat(gold_);
}

Render::Environment CatalogueScene::GetEnvironment(Scene&) {
    Render::Environment e;
    e.skyVariant = options_.skyVariant;
    if (e.skyVariant == 1) {
        e.lightColor = {1.0f, 0.62f, 0.42f, 1};
        e.lightIntensity = 0.5f;
        e.sunDirection = {0.6f, -0.35f, 0.5f};
    }
    return e;
}

}  // namespace Tarnwick::App
