#include "catalogue/Catalogue.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace Tarnwick {

using nlohmann::json;
using Platform::DataErrors;

namespace {

// Reads one JSON object, reporting problems under its path.
class Node {
public:
    Node(const json& j, std::string path, DataErrors& errors) : j_(j), path_(std::move(path)), errors_(errors) {}

    const std::string& path() const { return path_; }
    std::string At(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    std::string At(std::size_t i) const { return path_ + "[" + std::to_string(i) + "]"; }
    void Error(const std::string& key, const std::string& problem) const { errors_.Add(key.empty() ? path_ : At(key), problem); }
    bool IsObject() const { return j_.is_object(); }
    bool Has(const std::string& key) const { return j_.is_object() && j_.contains(key) && !j_.at(key).is_null(); }
    const json& Raw(const std::string& key) const { return j_.at(key); }

    // The member as an object node; reports and returns nothing when absent or not an object.
    std::optional<Node> Object(const std::string& key, bool required = true) const {
        if (!Has(key)) {
            if (required) Error(key, "missing");
            return std::nullopt;
        }
        if (!j_.at(key).is_object()) {
            Error(key, "expected an object");
            return std::nullopt;
        }
        return Node(j_.at(key), At(key), errors_);
    }
    // The member as an array of nodes.
    std::vector<Node> Array(const std::string& key, bool required = true) const {
        std::vector<Node> out;
        if (!Has(key)) {
            if (required) Error(key, "missing");
            return out;
        }
        const json& a = j_.at(key);
        if (!a.is_array()) {
            Error(key, "expected an array");
            return out;
        }
        for (std::size_t i = 0; i < a.size(); ++i) out.emplace_back(a[i], At(key) + "[" + std::to_string(i) + "]", errors_);
        return out;
    }
    float Number(const std::string& key, float fallback, bool required = true, float min = -1e30f) const {
        if (!Has(key)) {
            if (required) Error(key, "missing");
            return fallback;
        }
        const json& v = j_.at(key);
        if (!v.is_number()) {
            Error(key, "expected a number");
            return fallback;
        }
        float f = v.get<float>();
        if (f < min) {
            Error(key, "must be at least " + Short(min));
            return fallback;
        }
        return f;
    }
    int Integer(const std::string& key, int fallback, bool required = true, int min = -2147483647) const {
        if (!Has(key)) {
            if (required) Error(key, "missing");
            return fallback;
        }
        const json& v = j_.at(key);
        if (!v.is_number_integer()) {
            Error(key, "expected an integer");
            return fallback;
        }
        auto i = v.get<long long>();
        if (i < min || i > 2147483647) {
            Error(key, "must be between " + std::to_string(min) + " and 2147483647");
            return fallback;
        }
        return static_cast<int>(i);
    }
    bool Bool(const std::string& key, bool fallback) const {
        if (!Has(key)) return fallback;
        if (!j_.at(key).is_boolean()) {
            Error(key, "expected true or false");
            return fallback;
        }
        return j_.at(key).get<bool>();
    }
    std::string String(const std::string& key, bool required = true) const {
        if (!Has(key)) {
            if (required) Error(key, "missing");
            return {};
        }
        if (!j_.at(key).is_string()) {
            Error(key, "expected a string");
            return {};
        }
        return j_.at(key).get<std::string>();
    }
    Texts2 Texts(const std::string& key, bool required = true) const {
        Texts2 out{"", ""};
        if (!Has(key)) {
            if (required) Error(key, "missing");
            return out;
        }
        const json& a = j_.at(key);
        if (!a.is_array() || a.size() != 2 || !a[0].is_string() || !a[1].is_string()) {
            Error(key, "expected two texts (English, Russian)");
            return out;
        }
        return {a[0].get<std::string>(), a[1].get<std::string>()};
    }
    Platform::Vec3 Vec(const std::string& key, Platform::Vec3 fallback, bool required = false) const {
        if (!Has(key)) {
            if (required) Error(key, "missing");
            return fallback;
        }
        const json& a = j_.at(key);
        if (!a.is_array() || a.size() != 3 || !a[0].is_number() || !a[1].is_number() || !a[2].is_number()) {
            Error(key, "expected three numbers");
            return fallback;
        }
        return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
    }
    Platform::Color Colour(const std::string& key) const {
        Platform::Vec3 v = Vec(key, {1, 1, 1});
        return {v.x, v.y, v.z, 1};
    }
    template <typename E>
    E Enum(const std::string& key, std::optional<E> (*parse)(std::string_view), E fallback, const char* what) const {
        std::string s = String(key);
        if (s.empty()) return fallback;
        auto e = parse(s);
        if (!e) {
            Error(key, std::string("unknown ") + what + " \"" + s + "\"");
            return fallback;
        }
        return *e;
    }

private:
    static std::string Short(float f) {
        std::ostringstream o;
        o << f;
        return o.str();
    }
    const json& j_;
    std::string path_;
    DataErrors& errors_;
};

template <typename E, std::size_t N>
std::optional<E> ParseNamed(const std::array<const char*, N>& names, std::string_view s) {
    for (std::size_t i = 0; i < N; ++i)
        if (s == names[i]) return static_cast<E>(i);
    return std::nullopt;
}
std::optional<System::WeaponType> ParseWeaponType(std::string_view s) {
    return ParseNamed<System::WeaponType>(std::array{"oneHand", "twoHand", "bow", "stab", "shield"}, s);
}
std::optional<System::AttackType> ParseAttackType(std::string_view s) {
    return ParseNamed<System::AttackType>(std::array{"melee", "range"}, s);
}
std::optional<System::WeaponBone> ParseWeaponBone(std::string_view s) {
    return ParseNamed<System::WeaponBone>(std::array{"leftHand", "rightHand", "leftForearm", "rightForearm"}, s);
}

}  // namespace

class CatalogueLoader {
public:
    CatalogueLoader(Catalogue& c, DataErrors& e, ModelBuilders b) : cat_(c), errors_(e), builders_(std::move(b)) {}

    void Load(const json& root) {
        Node top(root, "", errors_);
        if (!top.IsObject()) {
            errors_.Add("", "expected a JSON object");
            return;
        }
        // Models first: everything else refers to them by name.
        if (auto shells = top.Object("shells"); shells) LoadShells(root.at("shells"), *shells);
        if (auto effects = top.Object("effects"); effects) LoadEffects(root.at("effects"), *effects);
        if (auto weapons = top.Object("weapons"); weapons) LoadWeapons(root.at("weapons"), *weapons);
        if (auto buildings = top.Object("buildings"); buildings) LoadBuildings(root.at("buildings"), *buildings);
        LoadRaces(top);
        LoadBehaviors(top);
    }

private:
    template <typename Fn>
    void EachMember(const json& obj, const Node& parent, Fn&& fn) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (!it->is_object()) {
                parent.Error(it.key(), "expected an object");
                continue;
            }
            fn(it.key(), Node(*it, parent.At(it.key()), errors_));
        }
    }

    void LoadShells(const json& obj, const Node& parent) {
        EachMember(obj, parent, [&](const std::string& name, const Node& n) {
            ShellSpec s;
            s.name = name;
            s.speed = n.Number("speed", 1, true, 0.001f);
            s.hitDestroy = n.Bool("hitDestroy", true);
            s.color = n.Colour("color");
            s.size = n.Number("size", 0.3f, false, 0.01f);
            cat_.shells_[name] = s;
            // The loader is gone when prefabs build: capture the catalogue and builder.
            RegisterModel(name, [cat = &cat_, build = builders_.shell, name](Platform::GameObject& root) {
                if (build) build(root, cat->shells_.at(name));
            });
        });
    }

    void LoadEffects(const json& obj, const Node& parent) {
        EachMember(obj, parent, [&](const std::string& name, const Node& n) {
            EffectSpec e;
            e.name = name;
            e.kind = n.String("kind");
            if (!e.kind.empty() && e.kind != "blood" && e.kind != "terrain") n.Error("kind", "expected \"blood\" or \"terrain\"");
            e.color = n.Colour("color");
            e.size = n.Vec("size", {1, 1, 1});
            e.lifetime = n.Number("lifetime", 1, false, 0);
            cat_.effects_[name] = e;
            RegisterModel(name, [cat = &cat_, build = builders_.effect, name](Platform::GameObject& root) {
                if (build) build(root, cat->effects_.at(name));
            });
        });
    }

    void LoadWeapons(const json& obj, const Node& parent) {
        EachMember(obj, parent, [&](const std::string& name, const Node& n) {
            auto w = std::make_unique<WeaponTemplate>();
            w->name = name;
            w->weaponType = n.Enum("weaponType", ParseWeaponType, System::WeaponType::oneHand, "weapon type");
            w->attackType = n.Enum("attackType", ParseAttackType, System::AttackType::melee, "attack type");
            w->weaponBone = n.Enum("weaponBone", ParseWeaponBone, System::WeaponBone::rightHand, "bone");
            w->offsetPosition = n.Vec("offsetPosition", {});
            w->spawnRotation = n.Vec("spawnRotation", {});
            w->weaponCharacteristics.attack = n.Number("attack", 0, w->weaponType != System::WeaponType::shield, 0);
            w->weaponCharacteristics.attackSpeed = n.Number("attackSpeed", 1, w->weaponType != System::WeaponType::shield, 0);
            w->weaponCharacteristics.attackDistance = n.Number("attackDistance", 0, false, 0);
            w->weaponCharacteristics.armor = n.Number("armor", 0, false);
            w->indexClipGPUI = n.Integer("indexClipGPUI", 0, false, 0);
            std::string shell = n.String("shell", false);
            if (!shell.empty()) w->weaponCharacteristics.shell = ShellRef(n, "shell", shell);
            if (w->attackType == System::AttackType::range && shell.empty()) n.Error("shell", "a ranged weapon needs a projectile");
            if (w->weaponType == System::WeaponType::shield && w->attackType == System::AttackType::range)
                n.Error("attackType", "a shield cannot be a ranged weapon");
            w->audioClips = {name + "_hit"};
            WeaponTemplate* tmpl = w.get();
            cat_.weapons_[name] = std::move(w);
            tmpl->weaponObject = &cat_.prefabs.Register({name, [build = builders_.weapon, tmpl](Platform::GameObject& root) {
                if (build) build(root, *tmpl);
            }});
        });
    }

    void LoadBuildings(const json& obj, const Node& parent) {
        EachMember(obj, parent, [&](const std::string& name, const Node& n) {
            BuildingSpec b;
            b.name = name;
            b.mesh = n.String("mesh", false);
            if (b.mesh.empty()) b.mesh = name;
            b.size = n.Vec("size", {10, 6, 10}, true);
            if (b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0) n.Error("size", "every side must be above 0");
            b.color = n.Colour("color");
            for (const Node& t : n.Array("turrets")) {
                TurretSpec ts;
                ts.position = t.Vec("position", {}, true);
                ts.damage = t.Number("damage", 0, true, 0);
                ts.distanceAttack = t.Number("distanceAttack", 0, true, 0);
                ts.cooldown = t.Number("cooldown", 1, true, 0.01f);
                std::string shell = t.String("shell");
                if (!shell.empty()) ts.shell = ShellRef(t, "shell", shell);
                b.turrets.push_back(ts);
            }
            for (const char* key : {"hitPointsMelee", "hitPointsRange"}) {
                auto& list = std::string(key) == "hitPointsMelee" ? b.hitPointsMelee : b.hitPointsRange;
                const json& raw = n.Has(key) ? n.Raw(key) : json();
                if (!raw.is_array() || raw.empty()) {
                    n.Error(key, "expected a non-empty list of positions");
                    continue;
                }
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    const json& p = raw[i];
                    if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number()) {
                        errors_.Add(n.At(key) + "[" + std::to_string(i) + "]", "expected three numbers");
                        continue;
                    }
                    list.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
                }
            }
            cat_.buildings_[name] = b;
            RegisterModel(name, [cat = &cat_, build = builders_.building, name](Platform::GameObject& root) {
                if (build) build(root, cat->buildings_.at(name));
            });
        });
    }

    void LoadRaces(const Node& top) {
        std::vector<Node> races = top.Array("races");
        if (!races.empty() && races.size() != static_cast<std::size_t>(kRaceCount))
            top.Error("races", "expected " + std::to_string(kRaceCount) + " races, found " + std::to_string(races.size()));
        std::set<int> seen;
        for (const Node& r : races) {
            auto race = std::make_unique<Scriptables_Unit_Race>();
            race->typeRace = r.Enum("typeRace", ParseTypeRace, TypeRace::elfs, "race");
            if (!seen.insert(static_cast<int>(race->typeRace)).second) r.Error("typeRace", "race listed twice");
            race->blodEffect = EffectRef(r, "blodEffect", "blood");
            race->baseTerrain = EffectRef(r, "baseTerrain", "terrain");
            cat_.races.push_back(race.get());
            cat_.raceStore_.push_back(std::move(race));
        }
        // Weapons of a weapon bonus are looked up by race number, so every race must exist first.
        for (std::size_t i = 0; i < races.size(); ++i) {
            const Node& r = races[i];
            Scriptables_Unit_Race& race = *cat_.raceStore_[i];
            std::vector<Node> types = r.Array("unitTypes");
            if (!types.empty() && types.size() != static_cast<std::size_t>(kUnitTypesPerRace))
                r.Error("unitTypes", "expected " + std::to_string(kUnitTypesPerRace) + " unit types, found " +
                                         std::to_string(types.size()));
            for (const Node& t : types) race.unitTypes.push_back(LoadUnitType(t, false));
            if (auto base = r.Object("raceBace")) race.raceBace = LoadUnitType(*base, true);
        }
    }

    Scriptables_Unit_Type* LoadUnitType(const Node& n, bool isBase) {
        auto t = std::make_unique<Scriptables_Unit_Type>();
        t->gameUnitNames = n.Texts("gameUnitNames");
        t->gameRaceNames = n.Texts("gameRaceNames");
        t->priceGold = n.Integer("priceGold", 0, true, 0);
        t->timePurchase = n.Number("timePurchase", 0, true, 0);
        t->health = n.Number("health", 1, true, 0.001f);
        t->armor = n.Number("armor", 0, true, 0);
        t->attackSpeedFactor = n.Number("attackSpeedFactor", isBase ? 0 : 1, !isBase);
        if (isBase) {
            for (const char* key : {"weapon", "shield", "unitClassName"})
                if (n.Has(key)) n.Error(key, "a base has no such field");
            const json& list = n.Has("prefabsBases") ? n.Raw("prefabsBases") : json();
            if (!list.is_array() || list.size() != 3) {
                n.Error("prefabsBases", "expected three building models, one per level");
            } else {
                for (std::size_t i = 0; i < list.size(); ++i) {
                    std::string path = n.At("prefabsBases") + "[" + std::to_string(i) + "]";
                    if (!list[i].is_string() || !cat_.buildings_.count(list[i].get<std::string>()))
                        errors_.Add(path, "unknown building model");
                    else
                        t->prefabsBases.push_back(cat_.prefabs.Get(list[i].get<std::string>()));
                }
            }
        } else {
            t->unitClassName = n.String("unitClassName");
            t->skinUnit = n.String("skinUnit");
            t->weapon = WeaponRef(n, "weapon", n.String("weapon"));
            t->hasShield = n.Bool("hasShield", false);
            std::string shield = n.String("shield", t->hasShield);
            if (!shield.empty()) {
                t->shield = WeaponRef(n, "shield", shield);
                if (t->shield && t->shield->weaponType != System::WeaponType::shield) n.Error("shield", "not a shield");
            }
            if (t->weapon && t->weapon->weaponType == System::WeaponType::shield) n.Error("weapon", "a shield is not a weapon");
            t->priceFood = n.Integer("priceFood", 0, false, 0);
            t->reward = n.Number("reward", 0, true, 0);
            t->speedMove = n.Number("speedMove", 0, true, 0.01f);
            const json& d = n.Has("dodge") ? n.Raw("dodge") : json();
            if (!d.is_array() || d.size() != 2 || !d[0].is_number_integer() || !d[1].is_number_integer() ||
                d[0].get<int>() < 0 || d[1].get<int>() < 0)
                n.Error("dodge", "expected two whole percentages (melee, ranged)");
            else
                t->dodge = {d[0].get<int>(), d[1].get<int>()};
        }
        LoadAbilities(n, *t, isBase);
        Scriptables_Unit_Type* raw = t.get();
        cat_.typeStore_.push_back(std::move(t));
        return raw;
    }

    void LoadAbilities(const Node& n, Scriptables_Unit_Type& t, bool isBase) {
        std::set<int> indexes;
        for (const Node& step : n.Array("abilities")) {
            System_Abilities a;
            std::vector<Node> alternatives = step.Array("bonusStats");
            if (alternatives.empty() || alternatives.size() > 2) step.Error("bonusStats", "expected one or two alternatives");
            for (const Node& alt : alternatives) {
                System_Ability_BonusStats b;
                b.nameAbility = alt.String("nameAbility", false);
                b.indexAbility = alt.Integer("indexAbility", 0, true, 1);
                if (b.indexAbility != 0 && !indexes.insert(b.indexAbility).second)
                    alt.Error("indexAbility", "index " + std::to_string(b.indexAbility) + " used twice in this type");
                b.gameIconAbilites = alt.String("gameIconAbilites", false);
                b.gameNameAbilites = alt.Texts("gameNameAbilites");
                b.gameDescriptionAbilites = alt.Texts("gameDescriptionAbilites");
                if (auto s = alt.Object("statBonus")) {
                    b.hasStatBonus = true;
                    LoadStats(*s, b.statBonus, isBase);
                }
                a.bonusStats.push_back(std::move(b));
            }
            t.abilities.push_back(std::move(a));
        }
    }

    void LoadStats(const Node& s, System_Unit_Stats& st, bool isBase) {
        st.typeStats = s.Enum("typeStats", ParseTypeStats, TypeStats::health, "statistic");
        st.countStats = s.Number("countStats", 0, st.typeStats != TypeStats::weapon && st.typeStats != TypeStats::shield &&
                                                       st.typeStats != TypeStats::shell);
        st.hasShield = s.Bool("hasShield", false);
        const bool baseOnly = st.typeStats == TypeStats::incomeCount || st.typeStats == TypeStats::incomeTime ||
                              st.typeStats == TypeStats::shell || st.typeStats == TypeStats::supply;
        const bool unitOnly = st.typeStats == TypeStats::weapon || st.typeStats == TypeStats::shield ||
                              st.typeStats == TypeStats::rangeAttack || st.typeStats == TypeStats::priceGold ||
                              st.typeStats == TypeStats::timePurchase;
        if (baseOnly && !isBase) s.Error("typeStats", "\"" + std::string(ToString(st.typeStats)) + "\" acts only on a base");
        if (unitOnly && isBase) s.Error("typeStats", "\"" + std::string(ToString(st.typeStats)) + "\" acts only on a unit type");
        if (st.typeStats == TypeStats::weapon) {
            auto list = PerRaceNames(s, "weapons");
            for (std::size_t i = 0; i < list.size(); ++i)
                st.weapons.push_back(WeaponRef(s, "weapons[" + std::to_string(i) + "]", list[i]));
        }
        if (st.typeStats == TypeStats::shell) {
            auto list = PerRaceNames(s, "shells");
            for (std::size_t i = 0; i < list.size(); ++i)
                st.shells.push_back(ShellRef(s, "shells[" + std::to_string(i) + "]", list[i]));
        }
    }

    // One name per race, by race number.
    std::vector<std::string> PerRaceNames(const Node& s, const std::string& key) {
        std::vector<std::string> out;
        const json& list = s.Has(key) ? s.Raw(key) : json();
        if (!list.is_array() || list.size() != static_cast<std::size_t>(kRaceCount)) {
            s.Error(key, "expected one entry per race (" + std::to_string(kRaceCount) + ")");
            return out;
        }
        for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list[i].is_string() ? list[i].get<std::string>() : "");
        return out;
    }

    void LoadBehaviors(const Node& top) {
        std::set<int> difficulties;
        for (const Node& n : top.Array("aiBehaviors")) {
            auto b = std::make_unique<Scriptables_AI_Behavior>();
            b->aIComplexity = n.Enum("aIComplexity", ParseAIComplexity, AIComplexity::easy, "difficulty");
            difficulties.insert(static_cast<int>(b->aIComplexity));
            b->rewardGoldBonus = n.Number("rewardGoldBonus", 0, true);
            const json& order = n.Has("procedurePurchasingUnits") ? n.Raw("procedurePurchasingUnits") : json();
            if (!order.is_array() || order.size() < 2) {
                n.Error("procedurePurchasingUnits", "a purchase order needs at least two entries");
            } else {
                for (std::size_t i = 0; i < order.size(); ++i) {
                    if (!order[i].is_number_integer() || order[i].get<int>() < 0 || order[i].get<int>() >= kUnitTypesPerRace)
                        errors_.Add(n.At("procedurePurchasingUnits") + "[" + std::to_string(i) + "]",
                                    "unit type number outside 0.." + std::to_string(kUnitTypesPerRace - 1));
                    else
                        b->procedurePurchasingUnits.push_back(order[i].get<int>());
                }
            }
            cat_.aiBehaviors.push_back(b.get());
            cat_.behaviorStore_.push_back(std::move(b));
        }
        for (int d = 0; d < 3; ++d)
            if (!difficulties.count(d))
                top.Error("aiBehaviors", "no behaviour for difficulty \"" + std::string(ToString(static_cast<AIComplexity>(d))) + "\"");
    }

    void RegisterModel(const std::string& name, std::function<void(Platform::GameObject&)> build) {
        if (cat_.prefabs.Get(name)) {
            errors_.Add(name, "model name used twice");
            return;
        }
        cat_.prefabs.Register({name, std::move(build)});
    }

    const WeaponTemplate* WeaponRef(const Node& n, const std::string& key, const std::string& name) {
        if (name.empty()) return nullptr;
        auto it = cat_.weapons_.find(name);
        if (it == cat_.weapons_.end()) {
            n.Error(key, "unknown weapon \"" + name + "\"");
            return nullptr;
        }
        return it->second.get();
    }
    const Platform::Prefab* ShellRef(const Node& n, const std::string& key, const std::string& name) {
        if (!cat_.shells_.count(name)) {
            n.Error(key, "unknown projectile \"" + name + "\"");
            return nullptr;
        }
        return cat_.prefabs.Get(name);
    }
    const Platform::Prefab* EffectRef(const Node& n, const std::string& key, const std::string& kind) {
        std::string name = n.String(key);
        if (name.empty()) return nullptr;
        auto it = cat_.effects_.find(name);
        if (it == cat_.effects_.end() || it->second.kind != kind) {
            n.Error(key, "unknown " + kind + " effect \"" + name + "\"");
            return nullptr;
        }
        return cat_.prefabs.Get(name);
    }

    Catalogue& cat_;
    DataErrors& errors_;
    ModelBuilders builders_;
};

Catalogue::Catalogue() = default;
Catalogue::~Catalogue() = default;

std::string Catalogue::DefaultPath() { return std::string(TARNWICK_DATA_DIR) + "/catalogue.json"; }

std::unique_ptr<Catalogue> Catalogue::LoadText(const std::string& text, const std::string& fileName, ModelBuilders builders) {
    DataErrors errors(fileName);
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        errors.Add("", std::string("not valid JSON: ") + e.what());
        errors.ThrowIfAny();
    }
    std::unique_ptr<Catalogue> cat(new Catalogue());
    CatalogueLoader(*cat, errors, std::move(builders)).Load(root);
    errors.ThrowIfAny();
    return cat;
}

std::unique_ptr<Catalogue> Catalogue::LoadFile(const std::string& path, ModelBuilders builders) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Platform::DataError(Platform::FormatDataError(path, "", "cannot be read"));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string name = path.substr(path.find_last_of('/') + 1);
    return LoadText(ss.str(), name, std::move(builders));
}

const WeaponTemplate* Catalogue::Weapon(const std::string& name) const {
    auto it = weapons_.find(name);
    return it == weapons_.end() ? nullptr : it->second.get();
}

const BuildingSpec* Catalogue::Building(const std::string& name) const {
    auto it = buildings_.find(name);
    return it == buildings_.end() ? nullptr : &it->second;
}

const ShellSpec* Catalogue::Shell(const std::string& name) const {
    auto it = shells_.find(name);
    return it == shells_.end() ? nullptr : &it->second;
}

}  // namespace Tarnwick
