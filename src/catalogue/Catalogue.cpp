/*
 * Turns the catalogue's JSON text into linked battle data. LoadText parses the text, lets a
 * temporary loader fill a new Catalogue, and throws afterwards if the reader has collected
 * problems, so one pass can report several mistakes. Models are stored and registered as prefabs
 * first, then races, unit types and their abilities resolve names into pointers to them, and AI
 * behaviours come last. The stores own the objects while the public lists and cross-references
 * hold raw pointers, so these are valid only as long as the catalogue lives.
 */
#include "catalogue/Catalogue.h"

#include <set>

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataReader.h"

namespace Tarnwick {

using nlohmann::json;
using Platform::Count;
using Platform::DataNode;
using Platform::DataReader;
using Platform::Empty;
using Platform::Need;
using Platform::Range;

namespace {

// Names accepted for these fields. ReadName yields a position in the list, so the weapon types,
// attack types and bones must stay in the order of their enums.
constexpr std::array<const char*, 5> kWeaponTypes{"oneHand", "twoHand", "bow", "stab", "shield"};
constexpr std::array<const char*, 2> kAttackTypes{"melee", "range"};
constexpr std::array<const char*, 4> kWeaponBones{"leftHand", "rightHand", "leftForearm", "rightForearm"};
constexpr std::array<const char*, 2> kEffectKinds{"blood", "terrain"};
// One list of permitted shapes for each kind of look that is read from a record; ReadLook copies
// the chosen name into the look.
const std::vector<std::string_view> kUnitShapes{"humanoid"};
const std::vector<std::string_view> kWeaponShapes{"blade", "spear", "bow", "shield"};
const std::vector<std::string_view> kBuildingShapes{"tower", "keep", "hut", "crypt", "block"};
const std::vector<std::string_view> kShellShapes{"arrow", "bolt"};
const std::vector<std::string_view> kBodyParts{"hood", "helmet", "pauldrons", "cape", "mount", "ears", "jaw"};

// Designer values are generous but stay far from where the arithmetic of a
// battle breaks: no negative prices or times, no zero health, percentages.
constexpr Range kAmount = Range::Between(0, 1e6);  // attack, damage, armour, reward
constexpr Range kHealth = Range::AboveAndAtMost(0, 1e9);
constexpr Range kSeconds = Range::Between(0, 3600);
constexpr Range kDistance = Range::Between(0, 1000);
constexpr Range kLocal = Range::Between(-1000, 1000);  // positions inside a model
constexpr Range kDegrees = Range::Between(-360, 360);
constexpr Range kPrice = Range::Between(0, 1e9);
constexpr Range kPercent = Range::Between(0, 100);

// Entry i is the name of enumerator i, which lets ReadName turn a position back into the enum. N
// must not exceed the number of named values, because ToString throws beyond them.
template <typename E, int N>
std::vector<std::string_view> NamesOf() {
    std::vector<std::string_view> names;
    for (int i = 0; i < N; ++i) names.push_back(ToString(static_cast<E>(i)));
    return names;
}

// How far a bonus of each kind may go: a fraction taken off a price or a time
// must leave something; a fraction added may at most take the value to zero.
Range BonusRange(TypeStats kind) {
    // With a price of 100, a bonus of 0.99 leaves 1, while -1 on a health of 200 takes it to 0.
    // Kinds that are not listed, such as incomeCount and supply, fall to the wide default range.
    switch (kind) {
        case TypeStats::priceGold:
        case TypeStats::timePurchase:
        case TypeStats::incomeTime: return Range::Between(-100, 0.99);
        case TypeStats::health:
        case TypeStats::attack:
        case TypeStats::armor:
        case TypeStats::speedAttack:
        case TypeStats::speedMove:
        case TypeStats::dodge:
        case TypeStats::rangeAttack: return Range::Between(-1, 100);
        default: return Range::Between(-1e6, 1e6);
    }
}

}  // namespace

// Fills one catalogue and is then discarded. It keeps references to the catalogue and the reader,
// so both must outlive it; anything that runs later, such as a prefab's build function, must not
// capture the loader itself.
class CatalogueLoader {
public:
    CatalogueLoader(Catalogue& c, DataReader& reader, ModelBuilders b)
        : cat_(c), reader_(reader), builders_(std::move(b)) {}

    // Shells precede the weapons and turrets that fire them, and effects, weapons and buildings
    // precede the races that name them. A reference is resolved the moment it is read, so changing
    // this order would report valid names as unknown. A section that is missing does not stop the
    // following ones from being read.
    void Load(const DataNode& top) {
        if (!top.IsObject()) return;
        // Models first: everything else refers to them by name.
        if (auto shells = top.Object("shells", Need::Required))
            EachModel(*shells, [&](auto& n, auto& k) { Shell(n, k); });
        if (auto effects = top.Object("effects", Need::Required))
            EachModel(*effects, [&](auto& n, auto& k) { Effect(n, k); });
        if (auto weapons = top.Object("weapons", Need::Required))
            EachModel(*weapons, [&](auto& n, auto& k) { Weapon(n, k); });
        if (auto buildings = top.Object("buildings", Need::Required))
            EachModel(*buildings, [&](auto& n, auto& k) { Building(n, k); });
        LoadRaces(top);
        LoadBehaviors(top);
    }

private:
    // Hands each named object of a section to fn. Entries that are not objects are skipped, and an
    // empty name is reported because the name becomes the key of both the spec and the prefab.
    template <typename Fn>
    void EachModel(const DataNode& section, Fn&& fn) {
        for (const auto& [name, n] : section.Members()) {
            if (!n.IsObject()) continue;
            if (name.empty()) {
                n.Error("a model needs a name");
                continue;
            }
            fn(n, name);
        }
    }

    void Shell(const DataNode& n, const std::string& name) {
        ShellSpec s;
        s.name = name;
        n.Read("speed", s.speed, Need::Required, Range::Between(0.001, 1000));
        n.Read("hitDestroy", s.hitDestroy, Need::Optional);
        s.color = Platform::Color::white();
        n.Read("color", s.color, Need::Optional);
        n.Read("size", s.size, Need::Optional, Range::Between(0.01, 100));
        // Stored before the prefab is registered, since the build function finds the spec by name
        // with at(), which throws if the entry is absent.
        cat_.shells_[name] = s;
        ModelLook look;
        if (ReadLook(n, ModelLook::Kind::Shell, kShellShapes, look)) {
            // The look takes its size from the projectile's own field, equal on all three axes: a
            // size of 0.5 gives 0.5, 0.5, 0.5.
            look.size = {s.size, s.size, s.size};
            AddLook(n, name, look);
        }
        // The loader is gone when prefabs build: capture the catalogue and builder.
        RegisterModel(n, name, [cat = &cat_, build = builders_.shell, name](Platform::GameObject& root) {
            if (build) build(root, cat->shells_.at(name));
        });
    }

    void Effect(const DataNode& n, const std::string& name) {
        EffectSpec e;
        e.name = name;
        std::size_t kind = 0;
        if (n.ReadName("kind", kind, kEffectKinds, Need::Required)) e.kind = kEffectKinds[kind];
        e.color = Platform::Color::white();
        n.Read("color", e.color, Need::Optional);
        n.Read("size", e.size, Need::Optional, Range::AboveAndAtMost(0, 1000));
        n.Read("lifetime", e.lifetime, Need::Optional, kSeconds);
        cat_.effects_[name] = e;
        // An effect needs no look record: its look follows from its kind. If the kind could not be
        // read, e.kind is still empty and no look is added, so a wrong kind is not taken for
        // terrain.
        if (!e.kind.empty()) {
            ModelLook look;
            look.kind = e.kind == "blood" ? ModelLook::Kind::Blood : ModelLook::Kind::Terrain;
            look.model = e.kind;
            AddLook(n, name, look);
        }
        RegisterModel(n, name, [cat = &cat_, build = builders_.effect, name](Platform::GameObject& root) {
            if (build) build(root, cat->effects_.at(name));
        });
    }

    // Reads one weapon or shield into a template held by unique_ptr. Moving the pointer into the
    // map does not move the template, so the raw pointers kept by the prefab and by unit types
    // stay valid.
    void Weapon(const DataNode& n, const std::string& name) {
        auto w = std::make_unique<WeaponTemplate>();
        w->name = name;
        n.ReadName("weaponType", w->weaponType, kWeaponTypes, Need::Required);
        n.ReadName("attackType", w->attackType, kAttackTypes, Need::Required);
        n.ReadName("weaponBone", w->weaponBone, kWeaponBones, Need::Required);
        n.Read("offsetPosition", w->offsetPosition, Need::Optional, kLocal);
        n.Read("spawnRotation", w->spawnRotation, Need::Optional, kDegrees);
        // A shield may leave out attack and attack speed, which every other weapon type must give.
        const bool shield = w->weaponType == System::WeaponType::shield;
        auto& c = w->weaponCharacteristics;
        n.Read("attack", c.attack, shield ? Need::Optional : Need::Required, kAmount);
        // A pause of zero would strike every frame.
        n.Read("attackSpeed", c.attackSpeed, shield ? Need::Optional : Need::Required, Range::Between(0.01, 3600));
        n.Read("attackDistance", c.attackDistance, Need::Optional, kDistance);
        n.Read("armor", c.armor, Need::Optional, kAmount);
        n.Read("indexClipGPUI", w->indexClipGPUI, Need::Optional, Range::AtLeast(0));
        std::string shell;
        if (n.Read("shell", shell, Need::Optional, Empty::Refused)) c.shell = ShellRef(n, "shell", shell);
        // Tests the name that was read, not the resolved pointer. An unknown projectile has
        // already been reported by ShellRef and does not also count as missing here.
        if (w->attackType == System::AttackType::range && shell.empty())
            n.Error("shell", "a ranged weapon needs a projectile");
        if (shield && w->attackType == System::AttackType::range)
            n.Error("attackType", "a shield cannot be a ranged weapon");
        w->audioClips = {name + "_hit"};
        ModelLook look;
        if (ReadLook(n, ModelLook::Kind::Weapon, kWeaponShapes, look)) AddLook(n, name, look);
        // Taken before the move below, which leaves w empty.
        WeaponTemplate* tmpl = w.get();
        cat_.weapons_[name] = std::move(w);
        // When another model already holds the name, the method stops here; Get would otherwise
        // return that other model's prefab and link it to this weapon.
        if (!RegisterModel(n, name, [build = builders_.weapon, tmpl](Platform::GameObject& root) {
                if (build) build(root, *tmpl);
            }))
            return;
        tmpl->weaponObject = cat_.prefabs.Get(name);
    }

    // Reads a building with its turrets and the points where attackers hit it. The mesh falls back
    // to the building's own name, and the look is filed under the mesh, so two buildings may share
    // a mesh but only one of them may carry its look.
    void Building(const DataNode& n, const std::string& name) {
        BuildingSpec b;
        b.name = name;
        n.Read("mesh", b.mesh, Need::Optional, Empty::Refused);
        if (b.mesh.empty()) b.mesh = name;
        n.Read("size", b.size, Need::Required, Range::AboveAndAtMost(0, 1000));
        b.color = Platform::Color::white();
        n.Read("color", b.color, Need::Optional);
        for (const DataNode& t : n.List("turrets", Need::Required)) {
            if (!t.IsObject()) continue;
            TurretSpec ts;
            t.Read("position", ts.position, Need::Required, kLocal);
            t.Read("damage", ts.damage, Need::Required, kAmount);
            t.Read("distanceAttack", ts.distanceAttack, Need::Required, kDistance);
            t.Read("cooldown", ts.cooldown, Need::Required, Range::Between(0.01, 3600));
            std::string shell;
            if (t.Read("shell", shell, Need::Required, Empty::Refused)) ts.shell = ShellRef(t, "shell", shell);
            b.turrets.push_back(ts);
        }
        // Both lists follow the same rule: each needs at least one point, and a point that cannot
        // be read is left out.
        for (auto [member, list] :
             {std::pair{"hitPointsMelee", &b.hitPointsMelee}, std::pair{"hitPointsRange", &b.hitPointsRange}}) {
            for (const DataNode& p : n.List(member, Need::Required, Count::AtLeast(1))) {
                Platform::Vec3 v;
                if (p.As(v, kLocal)) list->push_back(v);
            }
        }
        ModelLook look;
        if (ReadLook(n, ModelLook::Kind::Building, kBuildingShapes, look)) {
            // The building's own size is used for the look, so the two cannot differ.
            look.size = b.size;
            AddLook(n, b.mesh, look);
        }
        cat_.buildings_[name] = b;
        RegisterModel(n, name, [cat = &cat_, build = builders_.building, name](Platform::GameObject& root) {
            if (build) build(root, cat->buildings_.at(name));
        });
    }

    // Works in two passes: the first creates the races with their number and effects, the second
    // adds unit types and the base. With exactly four entries and no race allowed twice, an
    // accepted list covers every race once.
    void LoadRaces(const DataNode& top) {
        const std::vector<DataNode> races = top.List("races", Need::Required, Count::Exactly(kRaceCount));
        std::set<int> seen;
        for (const DataNode& r : races) {
            auto race = std::make_unique<Scriptables_Unit_Race>();
            if (r.IsObject()) {
                // insert().second is false when the number is already in the set, so a second
                // "elfs" entry is reported at that entry.
                if (r.ReadName("typeRace", race->typeRace, NamesOf<TypeRace, kRaceCount>(), Need::Required) &&
                    !seen.insert(static_cast<int>(race->typeRace)).second)
                    r.Error("typeRace", Platform::TwiceProblem("race", ToString(race->typeRace)));
                race->blodEffect = EffectRef(r, "blodEffect", "blood");
                race->baseTerrain = EffectRef(r, "baseTerrain", "terrain");
            }
            // Runs even for an entry that is not an object, which keeps raceStore_[i] in step with
            // races[i] for the second pass. The lists follow the file's order; raceStore_ owns the
            // race and races only points to it.
            cat_.races.push_back(race.get());
            cat_.raceStore_.push_back(std::move(race));
        }
        // Weapons of a weapon bonus are looked up by race number, so every race must exist first.
        for (std::size_t i = 0; i < races.size(); ++i) {
            const DataNode& r = races[i];
            if (!r.value().is_object()) continue;
            Scriptables_Unit_Race& race = *cat_.raceStore_[i];
            for (const DataNode& t : r.List("unitTypes", Need::Required, Count::Exactly(kUnitTypesPerRace)))
                if (t.IsObject()) race.unitTypes.push_back(LoadUnitType(t, false));
            if (auto base = r.Object("raceBace", Need::Required)) race.raceBace = LoadUnitType(*base, true);
        }
    }

    // Reads the fields common to units and bases, then those of one branch, and finally the
    // abilities. The type is owned by typeStore_; the returned pointer survives growth of that
    // vector because only the unique_ptr moves, not the object.
    Scriptables_Unit_Type* LoadUnitType(const DataNode& n, bool isBase) {
        auto t = std::make_unique<Scriptables_Unit_Type>();
        n.Read("gameUnitNames", t->gameUnitNames, Need::Required);
        n.Read("gameRaceNames", t->gameRaceNames, Need::Required);
        n.Read("priceGold", t->priceGold, Need::Required, kPrice);
        n.Read("timePurchase", t->timePurchase, Need::Required, kSeconds);
        n.Read("health", t->health, Need::Required, kHealth);
        n.Read("armor", t->armor, Need::Required, kAmount);
        if (isBase) {
            // Taken off the base's factor at every level.
            t->attackSpeedFactor = 0;
            n.Read("attackSpeedFactor", t->attackSpeedFactor, Need::Optional, Range::Between(0, 1));
            // Unit fields on a base are reported rather than silently ignored.
            for (const char* key : {"weapon", "shield", "unitClassName", "look"})
                if (n.Has(key)) n.Error(key, "a base has no such field");
            for (const DataNode& b : n.List("prefabsBases", Need::Required, Count::Exactly(3))) {
                std::string name;
                if (!b.As(name)) continue;
                // Looks among the buildings rather than the prefabs, because the prefab registry
                // also holds shells, effects and weapons under the same kind of name. A name that
                // is not found is reported and adds nothing to the list.
                if (!cat_.buildings_.count(name))
                    b.Error(Platform::NoSuchProblem("building model", name));
                else
                    t->prefabsBases.push_back(cat_.prefabs.Get(name));
            }
        } else {
            // A unit's factor must be above zero, whereas a base may have zero, its default.
            n.Read("attackSpeedFactor", t->attackSpeedFactor, Need::Required, Range::AboveAndAtMost(0, 100));
            n.Read("unitClassName", t->unitClassName, Need::Required, Empty::Refused);
            n.Read("skinUnit", t->skinUnit, Need::Required, Empty::Refused);
            std::string weapon;
            if (n.Read("weapon", weapon, Need::Required, Empty::Refused)) t->weapon = WeaponRef(n, "weapon", weapon);
            n.Read("hasShield", t->hasShield, Need::Optional);
            std::string shield;
            // hasShield makes the shield's name compulsory. Without it a name that is given is
            // still resolved and checked.
            if (n.Read("shield", shield, t->hasShield ? Need::Required : Need::Optional, Empty::Refused)) {
                t->shield = WeaponRef(n, "shield", shield);
                if (t->shield && t->shield->weaponType != System::WeaponType::shield) n.Error("shield", "not a shield");
            }
            // Weapons and shields share one store, so WeaponRef accepts either and the type must
            // be checked in both directions. A null pointer was reported when the name was looked
            // up and is passed over.
            if (t->weapon && t->weapon->weaponType == System::WeaponType::shield)
                n.Error("weapon", "a shield is not a weapon");
            n.Read("priceFood", t->priceFood, Need::Optional, kPrice);
            n.Read("reward", t->reward, Need::Required, kAmount);
            n.Read("speedMove", t->speedMove, Need::Required, Range::Between(0.01, 100));
            // The length is checked before the items are taken, so that both indexes below exist.
            if (auto d = n.Get("dodge", Need::Required); d && d->IsList(Count::Exactly(2))) {
                const auto pair = d->Items();
                pair[0].As(t->dodge[0], kPercent);
                pair[1].As(t->dodge[1], kPercent);
            }
            ModelLook look;
            // The look is filed under the skin, so without a skin there is no key for it. Unit
            // types sharing a skin may give its look only once.
            if (!t->skinUnit.empty() && ReadLook(n, ModelLook::Kind::Unit, kUnitShapes, look))
                AddLook(n, t->skinUnit, look);
        }
        LoadAbilities(n, *t, isBase);
        Scriptables_Unit_Type* raw = t.get();
        cat_.typeStore_.push_back(std::move(t));
        return raw;
    }

    // Each step offers one or two alternative bonuses. The set of indexes spans all steps of the
    // type, so index 3 in the first step and again in the second is reported, while another unit
    // type may use 3 as well.
    void LoadAbilities(const DataNode& n, Scriptables_Unit_Type& t, bool isBase) {
        std::set<int> indexes;
        for (const DataNode& step : n.List("abilities", Need::Required)) {
            System_Abilities a;
            if (!step.IsObject()) continue;
            for (const DataNode& alt : step.List("bonusStats", Need::Required, Count::Between(1, 2))) {
                if (!alt.IsObject()) continue;
                System_Ability_BonusStats b;
                alt.Read("nameAbility", b.nameAbility, Need::Optional);
                // 0 marks an empty slot of the profile: never an ability.
                if (alt.Read("indexAbility", b.indexAbility, Need::Required, Range::AtLeast(1)) &&
                    !indexes.insert(b.indexAbility).second)
                    alt.Error("indexAbility",
                              Platform::TwiceProblem("index", std::to_string(b.indexAbility)) + " in this type");
                alt.Read("gameIconAbilites", b.gameIconAbilites, Need::Optional);
                alt.Read("gameNameAbilites", b.gameNameAbilites, Need::Required);
                alt.Read("gameDescriptionAbilites", b.gameDescriptionAbilites, Need::Required);
                if (auto s = alt.Object("statBonus", Need::Required)) {
                    // Set as soon as the record is present, before its contents are checked.
                    b.hasStatBonus = true;
                    LoadStats(*s, b.statBonus, isBase);
                }
                a.bonusStats.push_back(std::move(b));
            }
            t.abilities.push_back(std::move(a));
        }
    }

    // The kind is read first because it decides the permitted range, whether a count is needed and
    // where the bonus may act. Without a valid kind none of that can be judged, so the rest is
    // skipped.
    void LoadStats(const DataNode& s, System_Unit_Stats& st, bool isBase) {
        if (!s.ReadName("typeStats", st.typeStats, NamesOf<TypeStats, kTypeStatsCount>(), Need::Required)) return;
        // These three kinds swap a model instead of changing a number, so their count may be left
        // out.
        const bool countless =
            st.typeStats == TypeStats::weapon || st.typeStats == TypeStats::shield || st.typeStats == TypeStats::shell;
        s.Read("countStats", st.countStats, countless ? Need::Optional : Need::Required, BonusRange(st.typeStats));
        s.Read("hasShield", st.hasShield, Need::Optional);
        // Kinds in neither group, such as health and armor, are accepted on both sides. For
        // example, "supply" on a unit type is reported, and so is "weapon" on a base, but "health"
        // passes in either place.
        const bool baseOnly = st.typeStats == TypeStats::incomeCount || st.typeStats == TypeStats::incomeTime ||
                              st.typeStats == TypeStats::shell || st.typeStats == TypeStats::supply;
        const bool unitOnly = st.typeStats == TypeStats::weapon || st.typeStats == TypeStats::shield ||
                              st.typeStats == TypeStats::rangeAttack || st.typeStats == TypeStats::priceGold ||
                              st.typeStats == TypeStats::timePurchase;
        const std::string kind(ToString(st.typeStats));
        if (baseOnly && !isBase) s.Error("typeStats", "\"" + kind + "\" acts only on a base");
        if (unitOnly && isBase) s.Error("typeStats", "\"" + kind + "\" acts only on a unit type");
        // One model per race, by race number.
        if (st.typeStats == TypeStats::weapon)
            for (const DataNode& w : s.List("weapons", Need::Required, Count::Exactly(kRaceCount))) {
                std::string name;
                // The empty member name puts a problem on the list element itself. An unknown
                // weapon still adds a null entry, so the following weapons keep their race's
                // position.
                if (w.As(name, Empty::Refused)) st.weapons.push_back(WeaponRef(w, "", name));
            }
        if (st.typeStats == TypeStats::shell)
            for (const DataNode& p : s.List("shells", Need::Required, Count::Exactly(kRaceCount))) {
                std::string name;
                if (p.As(name, Empty::Refused)) st.shells.push_back(ShellRef(p, "", name));
            }
    }

    // Each difficulty needs at least one behaviour and may have several, since the set only notes
    // which ones occurred. The purchase order holds unit type positions from 0 to 4 and must list
    // at least two.
    void LoadBehaviors(const DataNode& top) {
        std::set<int> difficulties;
        for (const DataNode& n : top.List("aiBehaviors", Need::Required)) {
            if (!n.IsObject()) continue;
            auto b = std::make_unique<Scriptables_AI_Behavior>();
            if (n.ReadName("aIComplexity", b->aIComplexity, NamesOf<AIComplexity, 3>(), Need::Required))
                difficulties.insert(static_cast<int>(b->aIComplexity));
            n.Read("rewardGoldBonus", b->rewardGoldBonus, Need::Required, Range::Between(-1, 100));
            for (const DataNode& i : n.List("procedurePurchasingUnits", Need::Required, Count::AtLeast(2))) {
                int type = 0;
                if (i.As(type, Range::Between(0, kUnitTypesPerRace - 1))) b->procedurePurchasingUnits.push_back(type);
            }
            cat_.aiBehaviors.push_back(b.get());
            cat_.behaviorStore_.push_back(std::move(b));
        }
        // With only "easy" and "hard" in the file, d = 1 is not in the set and "normal" is
        // reported. The problem goes to the reader under the section's name, as no single record
        // is to blame.
        for (int d = 0; d < 3; ++d)
            if (!difficulties.count(d))
                reader_.Add("aiBehaviors", "no behaviour for difficulty \"" +
                                               std::string(ToString(static_cast<AIComplexity>(d))) + "\"");
    }

    // The look of a model, when its record has one.
    bool ReadLook(const DataNode& owner, ModelLook::Kind kind, const std::vector<std::string_view>& shapes,
                  ModelLook& look) {
        // Returns false both when there is no look and when its model name is missing or unknown,
        // so callers add a look only if it has a usable shape. Errors in the other fields are
        // reported but do not change the result.
        auto n = owner.Object("look", Need::Optional);
        if (!n) return false;
        look.kind = kind;
        std::size_t shape = 0;
        if (!n->ReadName("model", shape, shapes, Need::Required)) return false;
        look.model = shapes[shape];
        // Remembers whether a colour was read, so that a look without one can be told from a look
        // that names the default colour.
        look.hasColor = n->Read("color", look.color, Need::Optional);
        n->Read("width", look.width, Need::Optional, Range::Between(0.05, 10));
        n->Read("length", look.length, Need::Optional, Range::Between(0.05, 10));
        n->Read("level", look.level, Need::Optional, Range::Between(1, 10));
        // The glow is optional as a whole, but once present it needs both radius and colour.
        if (auto glow = n->Object("glow", Need::Optional)) {
            glow->Read("radius", look.glowRadius, Need::Required, Range::Between(0, 100));
            glow->Read("color", look.glowColor, Need::Required);
        }
        if (n->Has("parts") && kind != ModelLook::Kind::Unit) n->Error("parts", "only a body has parts");
        for (const DataNode& p : n->List("parts", Need::Optional)) {
            std::size_t part = 0;
            if (p.AsNameIndex(part, kBodyParts)) look.parts.emplace_back(kBodyParts[part]);
        }
        return true;
    }

    void AddLook(const DataNode& where, const std::string& mesh, const ModelLook& look) {
        // emplace does not overwrite: the first look of a mesh stays and the second is reported.
        if (!cat_.looks_.emplace(mesh, look).second) where.Error("look", Platform::TwiceProblem("look of mesh", mesh));
    }

    // Prefab names are shared by all kinds of model, so a weapon cannot take the name of a shell.
    // The earlier model keeps the name, and false tells the caller that its own was not
    // registered.
    bool RegisterModel(const DataNode& where, const std::string& name,
                       std::function<void(Platform::GameObject&)> build) {
        if (cat_.prefabs.Get(name)) {
            where.Error(Platform::TwiceProblem("model", name));
            return false;
        }
        cat_.prefabs.Register({name, std::move(build)});
        return true;
    }

    const WeaponTemplate* WeaponRef(const DataNode& n, std::string_view member, const std::string& name) {
        auto it = cat_.weapons_.find(name);
        if (it != cat_.weapons_.end()) return it->second.get();
        Problem(n, member, Platform::NoSuchProblem("weapon", name));
        return nullptr;
    }
    const Platform::Prefab* ShellRef(const DataNode& n, std::string_view member, const std::string& name) {
        // The shell map is asked first, because a prefab of that name could also be a weapon,
        // effect or building.
        if (cat_.shells_.count(name)) return cat_.prefabs.Get(name);
        Problem(n, member, Platform::NoSuchProblem("projectile", name));
        return nullptr;
    }
    // Unlike the other two lookups it reads the name itself, and it also checks the kind: a
    // terrain effect named under "blodEffect" is reported as an unknown blood effect.
    const Platform::Prefab* EffectRef(const DataNode& n, std::string_view member, const std::string& kind) {
        std::string name;
        if (!n.Read(member, name, Need::Required, Empty::Refused)) return nullptr;
        auto it = cat_.effects_.find(name);
        if (it == cat_.effects_.end() || it->second.kind != kind) {
            n.Error(member, Platform::NoSuchProblem(kind + " effect", name));
            return nullptr;
        }
        return cat_.prefabs.Get(name);
    }
    // An empty member means that the node is the faulty value itself, as with an element of a
    // list.
    static void Problem(const DataNode& n, std::string_view member, const std::string& problem) {
        if (member.empty())
            n.Error(problem);
        else
            n.Error(member, problem);
    }

    Catalogue& cat_;
    DataReader& reader_;
    ModelBuilders builders_;
};

Catalogue::Catalogue() = default;
Catalogue::~Catalogue() = default;

std::string Catalogue::DefaultPath() { return Platform::DataDir() + "/catalogue.json"; }

std::unique_ptr<Catalogue> Catalogue::LoadText(const std::string& text, const std::string& fileName,
                                               ModelBuilders builders) {
    DataReader reader(fileName);
    const json root = reader.Parse(text);
    // Held on the heap so that its address stays the same when ownership passes to the caller; the
    // prefabs' build functions keep that address.
    std::unique_ptr<Catalogue> cat(new Catalogue());
    CatalogueLoader(*cat, reader, std::move(builders)).Load(reader.Root(root));
    // Must come before the return: if it throws, the unique_ptr destroys the partly filled
    // catalogue and no caller sees it.
    reader.ThrowIfAny();
    return cat;
}

std::unique_ptr<Catalogue> Catalogue::LoadFile(const std::string& path, ModelBuilders builders) {
    // The path also serves as the file name given to the reader.
    return LoadText(DataReader::ReadFile(path), path, std::move(builders));
}

// Like the two lookups below, gives null for an unknown name; the catalogue keeps ownership of
// what is returned.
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
