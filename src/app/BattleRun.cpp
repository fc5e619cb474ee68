/*
 * Plays one complete solo battle without a window and returns its summary, its timing and the
 * profile played with. RunBattle builds the scene, lets a policy act before each fixed step and
 * stops when the scene manager leaves the running state or the time limit is reached. A Tracker
 * listens to the events of both bases and compares their queues after each frame; its counts feed
 * the optional event log and the summary. Battles set process-wide constants, so they have to run
 * one after another.
 */
#include "app/BattleRun.h"

#include <cmath>
#include <cstdio>

#include "account/Constants.h"
#include "app/BattlePolicy.h"
#include "battle/System_Base.h"
#include "units/System_Unit.h"

namespace Tarnwick::App {

using namespace Platform;
using nlohmann::ordered_json;
using System::System_Base;
using System::System_Unit;

namespace {

// Simulated seconds per step; a fixed value keeps the result independent of the machine's speed.
constexpr float kFrame = 0.02f;

// Stores nothing: a headless battle writes the profile only through --save.
class OfflineProfileServices final : public DB::IProfileServices {
public:
    // Neither callback is called, so a caller waiting for a record gets no answer from this class.
    void GetRecord(const std::string&, std::function<void(const nlohmann::json&)>, std::function<void()>) override {}
    // Reports failure at once, so a caller that waits for the write is not left hanging.
    void PutRecord(const std::string&, std::string, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void CreateRecord(const std::string&, std::string, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    DateTime NetworkTime() override { return {}; }
    DateTime LocalTime() override { return {}; }
    void SetQualityLevel(int) override {}
    void SetMasterVolume(float) override {}
};

const char* SideName(int side) { return side == 0 ? "player" : "computer"; }

// Watches both bases: orders, spawns, kills, upgrades and bonus doublings.
class Tracker {
public:
    // What is known about one side. Index 0 is the player and 1 the computer, whatever positions
    // their bases have in the scene manager's list.
    struct Side {
        Ref<System_Base> base;
        int ordered = 0, spawned = 0, killed = 0;
        // Group size at the last event; a larger size in the next one means a spawn.
        std::size_t knownGroup = 0;
        // Queue length after the last frame, compared in AfterFrame.
        std::size_t queue = 0;
        int spawnedThisFrame = 0;
        int orderedLevel = 0;
        float bonus = 0;
        float buildingHealth = 0;
        // Kept for the whole battle; assigning a new Side drops them along with the old counts.
        std::vector<Subscription> subs;
    };

    Tracker(Scene& scene, std::ostream* log) : scene_(scene), log_(log) {}

    // Needs the battle to be running, because only then are the bases real. It looks up both
    // bases, resets their counts and subscribes to their events. The handlers capture this, so the
    // tracker must not be copied or moved afterwards.
    void Attach(SceneManager& sm) {
        for (int s = 0; s < 2; ++s) {
            const int index = s == 0 ? sm.playerNumber : sm.enemyNumber;
            System_Base* base = index >= 0 && index < static_cast<int>(sm.bases.size()) ? sm.bases[static_cast<std::size_t>(index)].get() : nullptr;
            Side& side = sides_[s];
            // A side that is missing or already watched is skipped, so a second call neither
            // doubles the handlers nor clears the counts.
            if (!base || side.base.get() == base) continue;
            side = Side{};
            side.base = base;
            side.bonus = base->bonusAI;
            side.subs.push_back(base->OnChangeUnitGroupCount_Event.Subscribe([this, s](int, int) { OnGroup(s); }));
            side.subs.push_back(base->OnChangeLevel_Event.Subscribe([this, s](int level) {
                Side& sd = sides_[s];
                // The first level reported only sets the baseline; after that, a line is written
                // only for a level above the highest seen.
                if (level > sd.orderedLevel && sd.orderedLevel > 0) {
                    ordered_json e = Event("upgrade-order", s);
                    e["level"] = level;
                    Emit(e);
                }
                sd.orderedLevel = std::max(sd.orderedLevel, level);
            }));
            side.subs.push_back(base->OnChangeRealLevel_Event.Subscribe([this, s](int level) {
                ordered_json e = Event("upgrade-built", s);
                e["level"] = level;
                Emit(e);
            }));
            if (System_Unit* building = base->thisBase.get()) {
                WatchHealth(*building, s);
                // The health the battle ended with; the scene reset refills it afterwards.
                side.buildingHealth = building->health;
                SceneManager* driver = &sm;
                side.subs.push_back(building->OnChangeHealth_Event.Subscribe([this, s, driver](float h) {
                    if (driver->startGame) sides_[s].buildingHealth = h;
                }));
            }
        }
    }

    // After each frame: new orders and the computer's bonus doubling.
    void AfterFrame() {
        for (int s = 0; s < 2; ++s) {
            Side& side = sides_[s];
            System_Base* base = side.base.get();
            if (!base) continue;
            const std::size_t now = base->queuePurchasesList.size();
            // A spawn is taken to have used up one queue entry, so it is added back before the
            // lengths are compared. With 2 queued before, one spawned and 2 queued now, 2 - (2 -
            // 1) = 1 order is new, although the length is unchanged.
            const long long fresh = static_cast<long long>(now) - (static_cast<long long>(side.queue) - side.spawnedThisFrame);
            for (long long k = 0; k < fresh && k < static_cast<long long>(now); ++k) {
                // New orders stand at the end of the queue: with 2 entries and 1 new, the index is
                // 2 - 1 + 0 = 1.
                const QueuePurchaseView order = View(*base, now - static_cast<std::size_t>(fresh) + static_cast<std::size_t>(k));
                ++side.ordered;
                ordered_json e = Event("order", s);
                e["unit"] = order.name;
                e["type"] = order.type;
                e["gold"] = DB::Json::FloatValue(base->gold());
                Emit(e);
            }
            side.queue = now;
            side.spawnedThisFrame = 0;
            // The bonus has no event of its own here, so a change is found by comparing it with
            // the last value seen.
            if (base->bonusAI != side.bonus) {
                ordered_json e = Event("bonus-doubling", s);
                e["bonusAI"] = DB::Json::FloatValue(base->bonusAI);
                e["gold"] = DB::Json::FloatValue(base->gold());
                Emit(e);
                side.bonus = base->bonusAI;
            }
        }
    }

    void Cancelled(int s) {
        if (System_Base* b = sides_[s].base.get()) sides_[s].queue = b->queuePurchasesList.size();
    }

    void Emit(ordered_json& e) {
        if (log_) *log_ << e.dump() << "\n";
    }
    // Builds the fields shared by all log lines. A negative side leaves the side out, as for the
    // start and end of the battle.
    ordered_json Event(const char* name, int side) const {
        ordered_json e;
        // Rounded to hundredths, so that added-up float steps do not print as long fractions.
        e["t"] = std::round(scene_.time.fixedTime * 100.0) / 100.0;
        e["frame"] = scene_.time.frameCount;
        e["event"] = name;
        if (side >= 0) e["side"] = SideName(side);
        return e;
    }

    Side& side(int s) { return sides_[s]; }

private:
    struct QueuePurchaseView {
        std::string name;
        int type;
    };
    static QueuePurchaseView View(System_Base& base, std::size_t i) {
        const int type = base.queuePurchasesList[i].numberUnit;
        const Scriptables_Unit_Type* t = base.UnitTypeRecord(type);
        return {t ? t->unitClassName : std::string(), type};
    }

    // Called on each change of the group's size. Growth is read as one new unit at the back of the
    // list; shrinking only updates the known size, since deaths are counted through health.
    void OnGroup(int s) {
        Side& side = sides_[s];
        System_Base* base = side.base.get();
        if (!base) return;
        const std::size_t size = base->unitGroup.size();
        if (size > side.knownGroup && !base->unitGroup.empty())
            if (System_Unit* u = base->unitGroup.back().get()) {
                ++side.spawned;
                ++side.spawnedThisFrame;
                ordered_json e = Event("spawn", s);
                const Scriptables_Unit_Type* t = base->UnitTypeRecord(u->numberUnitType);
                e["unit"] = t ? t->unitClassName : std::string();
                e["count"] = size;
                Emit(e);
                WatchHealth(*u, s);
            }
        side.knownGroup = size;
    }

    // Counts a body's death once. Health events may repeat at or below zero, so a small shared
    // state remembers whether the body has lived and whether its death is already counted.
    void WatchHealth(System_Unit& u, int s) {
        // A Ref is captured instead of the reference, so the handler can tell when the unit is
        // gone.
        Ref<System_Unit> ref = &u;
        // 0 before the body has had health, 1 alive, 2 dead: a body set up below zero was never killed.
        auto state = std::make_shared<int>(u.health > 0 ? 1 : 0);
        sides_[s].subs.push_back(u.OnChangeHealth_Event.Subscribe([this, ref, s, state](float h) {
            if (h > 0) {
                if (*state == 0) *state = 1;
                return;
            }
            if (*state != 1) return;
            System_Unit* victim = ref.get();
            if (!victim) return;
            *state = 2;
            // The death is credited to the opposite side, without tracing who struck the blow. A
            // destroyed building gets its own event and does not add to the kills.
            const int killer = 1 - s;
            ordered_json e = Event(victim->iAmBuilding ? "building-destroyed" : "kill", killer);
            if (!victim->iAmBuilding) {
                ++sides_[killer].killed;
                const Scriptables_Unit_Type* t = victim->UnitType();
                e["victim"] = t ? t->unitClassName : std::string();
            }
            Emit(e);
        }));
    }

    Scene& scene_;
    std::ostream* log_;
    Side sides_[2];
};

int CountOf(const DB::DB_User_LevelUnit_Type& t) { return t.currentExperience; }

}  // namespace

// Fills a new profile as a registration would, but against services that store nothing. The
// registrar object serves only to make the call; user receives the values.
std::shared_ptr<DB::DB_User> RegistrationProfile() {
    auto user = std::make_shared<DB::DB_User>();
    OfflineProfileServices offline;
    DB::DB_User registrar;
    registrar.RegistrationUser(offline, "", *user, "0", "local-player", "Player");
    return user;
}

BattleResult RunBattle(const BattleAssets& assets, const BattleOptions& options) {
    BattleResult result;
    // A given profile is used directly, not copied: the index and race corrections below and the
    // battle's results change the caller's object, which is also what the result hands back.
    std::shared_ptr<DB::DB_User> profile = options.profile ? options.profile : RegistrationProfile();
    if (DB::DB_User::ParseIndex(profile->userIndex) < 0) profile->userIndex = "0";
    if (options.race >= 0) profile->lastSelectRace = options.race;
    result.profile = profile;

    Oskan::Constants::isActiveCompanents = true;
    // Any language other than 1 becomes 0.
    Oskan::Constants::language = profile->language == 1 ? 1 : 0;
    BattleScene::Options sceneOptions;
    sceneOptions.seed = options.seed;
    sceneOptions.capFactor = options.capFactor;
    sceneOptions.avoidance = options.avoidance;
    sceneOptions.crowdClock = options.crowdClock;
    BattleScene battle(assets, sceneOptions);
    SceneManager& sm = battle.sceneManager();
    GameManager& gm = battle.gameManager();
    // A negative override leaves the scene's own starting gold. It has to be set before the battle
    // starts.
    if (options.startGoldOverride >= 0) sm.startGold = static_cast<int>(options.startGoldOverride);
    battle.SetReadyPlayer(profile);
    // The surrender message is confirmed at once.
    std::unique_ptr<BattlePolicy> policy = BattlePolicy::Make(options.policy);
    // Declared after battle and therefore destroyed before it, as the handler refers to it.
    Subscription confirm = gm.OnFindeTextMessage_Event.Subscribe([&battle](TypeTextMessage m) {
        if (m == TypeTextMessage::surrender)
            if (UI::UI_Manager* hud = battle.hud()) hud->ConfirmSurrender();
    });

    // A copy, because the battle adds experience to the profile itself; a reference would make
    // every gain below come out as zero.
    const DB::DB_User_LevelUnit_Race before = *profile->GetLevelRace(profile->lastSelectRace);
    Tracker tracker(battle.scene(), options.log);
    battle.StartSoloBattle();
    Scene& scene = battle.scene();
    bool running = false;
    std::string endReason = "max-seconds";
    // Rounded up, so a limit of 0.05 s gives 3 frames rather than 2.
    const int maxFrames = static_cast<int>(std::ceil(options.maxSeconds / kFrame));
    float startBonus = 0;
    AIComplexity difficulty = AIComplexity::easy;
    int computerRace = 0;
    for (int frame = 0; frame < maxFrames; ++frame) {
        UI::UI_Manager* hud = battle.hud();
        // The policy acts before the step, so its input takes effect in the same frame. It has to
        // wait until the battle runs and the HUD knows the player's base.
        if (running && hud && hud->playerBase) {
            policy->Act(*hud, *hud->playerBase, scene.time.fixedTime);
        }
        scene.Step(kFrame);
        // The battle counts as running once the manager has started it with both bases present.
        // The tracker attaches here, as the earlier bases are placeholders.
        if (!running && sm.startGame && sm.baseCount() == 2 && sm.bases[0]) {
            running = true;
            tracker.Attach(sm);
            System_Base* enemy = sm.bases[static_cast<std::size_t>(sm.enemyNumber)].get();
            startBonus = enemy->bonusAI;
            difficulty = enemy->aIComplexity;
            ordered_json e = tracker.Event("start", -1);
            e["difficulty"] = ToString(difficulty);
            e["bonusAI"] = DB::Json::FloatValue(startBonus);
            tracker.Emit(e);
        }
        if (running) {
            // Done before the check for the end, so that orders of the last frame are still
            // counted. The race is noted while the enemy building exists, because it may be gone
            // after the loop.
            tracker.AfterFrame();
            if (System_Base* enemy = tracker.side(1).base.get(); enemy && enemy->thisBase)
                computerRace = enemy->thisBase->numberUnitRace;
        }
        // The manager clears startGame when the battle is decided. If the frames run out first,
        // ended stays false, there is no winner and the reason remains "max-seconds".
        if (running && !sm.startGame) {
            result.ended = true;
            break;
        }
    }

    UI::UI_Manager* hud = battle.hud();
    // The outcome is read from the HUD: an active victory panel means the player won, anything
    // else after a finished battle means the computer did.
    const bool victory = result.ended && hud && hud->victory && hud->victory->activeSelf();
    std::string winner;
    if (result.ended) {
        winner = victory ? "player" : "computer";
        endReason = victory ? "victory" : (policy->surrendered ? "surrender" : "defeat");
    }
    result.simulatedSeconds = scene.time.fixedTime;
    result.frames = scene.time.frameCount;

    ordered_json end = tracker.Event("end", -1);
    // An empty winner is written as JSON null, which PrintText tests for.
    end["winner"] = winner.empty() ? ordered_json() : ordered_json(winner);
    end["reason"] = endReason;
    tracker.Emit(end);

    ordered_json s;
    s["seed"] = options.seed;
    s["policy"] = options.policy;
    const int playerRace = profile->lastSelectRace;
    s["races"] = {{"player", std::string(ToString(static_cast<TypeRace>(playerRace)))},
                  {"computer", std::string(ToString(static_cast<TypeRace>(computerRace)))}};
    s["difficulty"] = std::string(ToString(difficulty));
    ordered_json bonus;
    bonus["start"] = DB::Json::FloatValue(startBonus);
    bonus["end"] = DB::Json::FloatValue(tracker.side(1).base ? tracker.side(1).base->bonusAI : startBonus);
    s["bonusAI"] = bonus;
    s["winner"] = winner.empty() ? ordered_json() : ordered_json(winner);
    s["endReason"] = endReason;
    s["simulatedSeconds"] = std::round(result.simulatedSeconds * 100.0) / 100.0;
    s["frames"] = result.frames;
    ordered_json sides;
    for (int i = 0; i < 2; ++i) {
        // The counts come from the tracker, while level and gold are read from the base as it is
        // now; if the base is gone, they are reported as 0.
        Tracker::Side& side = tracker.side(i);
        System_Base* b = side.base.get();
        ordered_json o;
        o["level"] = b ? b->realLvl() : 0;
        o["gold"] = DB::Json::FloatValue(b ? b->gold() : 0.0f);
        o["unitsOrdered"] = side.ordered;
        o["unitsSpawned"] = side.spawned;
        o["unitsKilled"] = side.killed;
        // The tracker's value is used because the scene reset may already have refilled the
        // building.
        o["buildingHealth"] = DB::Json::FloatValue(side.buildingHealth);
        sides[SideName(i)] = o;
    }
    s["sides"] = sides;
    const DB::DB_User_LevelUnit_Race& after = *profile->GetLevelRace(playerRace);
    ordered_json xp;
    // Experience is reported as a gain: 40 before and 65 after gives 25.
    xp["base"] = CountOf(after.baseLevel) - CountOf(before.baseLevel);
    ordered_json units = ordered_json::array();
    const Scriptables_Unit_Race* race = assets.catalogue->races[static_cast<std::size_t>(playerRace)];
    // Unit levels without a matching type in the catalogue get an empty name, so the list keeps
    // one entry per level record.
    for (std::size_t t = 0; t < after.unitsLevel.size(); ++t)
        units.push_back({{"name", t < race->unitTypes.size() ? race->unitTypes[t]->unitClassName : std::string()},
                         {"experience", CountOf(after.unitsLevel[t]) - CountOf(before.unitsLevel[t])}});
    xp["units"] = units;
    s["experience"] = xp;
    s["profile"] = {{"battleCount", profile->battleCount},
                    {"battleCountWin", profile->battleCountWin},
                    {"battleCountDef", profile->battleCountDef},
                    {"supply", profile->GetSupply()}};
    result.summary = s;
    // The menu state is process-wide too, so it is set back to Main before the caller can start
    // another battle.
    Oskan::Constants::SetMenuState(Oskan::MenuState::Main, false);
    return result;
}

}  // namespace Tarnwick::App
