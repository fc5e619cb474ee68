/*
 * Runs whole battles between two sides on the default battlefield and checks how they end, that a
 * seed repeats them exactly, and that ranged units keep shooting. One helper spawns two squads,
 * steps until one is wiped out and packs the result into a struct for the tests to compare. The
 * idle check instead steps the scene itself and after each frame feeds a watcher, which links new
 * shells to the units that launched them and times how long the others wait beside a target.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Skirmish.h"
#include "battle/System_Base.h"
#include "catalogue/Catalogue.h"
#include "units/System_AI_Target.h"
#include "units/System_Shell.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"

namespace {

using namespace Tarnwick;
using namespace Tarnwick::System;
using namespace Tarnwick::Platform;

// The mesh is built from the battlefield member, so battlefield must stay declared first: members
// are initialised in that order.
struct Field {
    Battlefield battlefield = LoadBattlefield(DefaultBattlefieldPath());
    std::shared_ptr<NavMesh> mesh = NavMesh::Build(battlefield);
};

const Field& SharedField() {
    static const Field f;
    return f;
}

struct Outcome {
    int frames;
    int alive[2];
    std::uint64_t hash;
    float experience;
    float gold[2];
};

// Five elf swordsmen (melee) against five kingdom crossbowmen (ranged), both
// passing the centre rock on its east side.
Outcome Fight(std::uint32_t seed) {
    auto catalogue = Catalogue::LoadFile(Catalogue::DefaultPath(), System::UnitModelBuilders());
    Skirmish s(*catalogue, SharedField().mesh, SharedField().battlefield, {0, 1}, seed);
    s.Spawn(0, 0, 5, 16, 8, 3);
    s.Spawn(1, 1, 5, 16, 8, 3);
    // The ASSERT macros cannot be used in a function that returns a value, so EXPECT records the
    // failure and the guard below leaves before front() is called on an empty list.
    EXPECT_EQ(s.units(0).size(), 5u);
    EXPECT_EQ(s.units(1).size(), 5u);
    if (s.units(0).empty() || s.units(1).empty()) return {};
    s.scene().Step();  // the units start
    EXPECT_EQ(s.units(0).front()->curWeapon->attackType, AttackType::melee);
    EXPECT_EQ(s.units(1).front()->curWeapon->attackType, AttackType::range);
    Outcome o{};
    o.frames = s.RunUntilWiped(60 * 50);
    o.alive[0] = s.Alive(0);
    o.alive[1] = s.Alive(1);
    o.hash = s.StateHash();
    o.experience = s.base(0)->totalExperienceBase + s.base(1)->totalExperienceBase;
    o.gold[0] = s.base(0)->gold();
    o.gold[1] = s.base(1)->gold();
    return o;
}

TEST(Skirmish, MeleeAgainstRangedEndsWithOneSideWipedOut) {
    Outcome o = Fight(11);
    EXPECT_LT(o.frames, 60 * 50) << "no side was wiped out within a minute";
    // The != between the two tests holds only if exactly one side is at zero, so mutual
    // destruction fails as well as a battle without a loser.
    EXPECT_TRUE((o.alive[0] == 0) != (o.alive[1] == 0)) << o.alive[0] << " against " << o.alive[1];
    EXPECT_GT(o.experience, 5 * 72) << "every kill needs at least its health in damage";
    // Each kill pays the killer's base the victim's reward (20 for these types).
    const int killed0 = 5 - o.alive[1], killed1 = 5 - o.alive[0];
    EXPECT_GE(o.gold[0], 20.0f * killed0);
    EXPECT_GE(o.gold[1], 20.0f * killed1);
}

TEST(Skirmish, SameSeedSameBattle) {
    Outcome a = Fight(23), b = Fight(23);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.alive[0], b.alive[0]);
    EXPECT_EQ(a.alive[1], b.alive[1]);
    EXPECT_EQ(a.hash, b.hash);
}

// Ranged units whose living enemy target stood within attack reach for longer than a limit
// while they launched nothing. Fed after every frame.
class RangedStallWatch {
public:
    RangedStallWatch(const Skirmish& s, float limit) : skirmish_(s), limit_(limit) {}

    void AfterFrame(Scene& scene) {
        std::vector<const System_Unit*> launched;
        std::erase_if(seen_, [](const Ref<System_Shell>& r) { return !r; });
        for (System_Shell* shell : scene.FindObjectsOfType<System_Shell>()) {
            if (std::any_of(seen_.begin(), seen_.end(), [shell](const Ref<System_Shell>& r) { return r == shell; }))
                continue;
            seen_.emplace_back(shell);
            if (shell->unit) launched.push_back(shell->unit.get());
        }
        const float dt = scene.time.deltaTime;
        for (int side = 0; side < 2; ++side)
            for (const auto& ref : skirmish_.units(side)) {
                const System_Unit* u = ref.get();
                if (!u || !u->curWeapon || u->curWeapon->attackType != AttackType::range) continue;
                Watched& w = Find(u);
                const bool fired = std::find(launched.begin(), launched.end(), u) != launched.end();
                // Only unbroken waiting counts: a shot, the unit's death or the lack of a living
                // target in reach starts the time again, so 4.9 s of waiting followed by a shot is
                // no stall.
                if (fired || u->health <= 0 || !TargetInReach(*u)) {
                    w.waited = 0;
                    continue;
                }
                w.waited += dt;
                if (w.waited > limit_) w.stalled = true;
            }
    }

    int stalled() const {
        return static_cast<int>(
            std::count_if(watched_.begin(), watched_.end(), [](const Watched& w) { return w.stalled; }));
    }
    int watched() const { return static_cast<int>(watched_.size()); }

private:
    struct Watched {
        // Used only as an identity to compare with and never dereferenced, so it may outlive the
        // unit.
        const System_Unit* unit;
        float waited = 0;
        bool stalled = false;
    };

    // The condition under which the target logic starts an attack.
    static bool TargetInReach(const System_Unit& u) {
        const System_AI_Target* t = u.aITarget.get();
        const System_Unit* target = t ? t->target.get() : nullptr;
        if (!target || target->iAmBuilding || target->health <= 0 || !t->targetTransform) return false;
        float width = 0;
        if (target->thisCollider && target->thisCollider->isActiveAndEnabled())
            width = target->thisCollider->bounds().size().x;
        // The target's collider width extends the reach: with a reach of 10 and a width of 1, a
        // target 10.9 away counts and one at 11 does not.
        return HorizontalDistance(u.transform().position(), t->targetTransform->position()) < u.distanceAttack + width;
    }

    Watched& Find(const System_Unit* u) {
        for (Watched& w : watched_)
            if (w.unit == u) return w;
        // The returned reference is good only until the next Find, as adding an entry can move the
        // vector's storage.
        return watched_.emplace_back(Watched{u});
    }

    const Skirmish& skirmish_;
    float limit_;
    std::vector<Watched> watched_;
    std::vector<Ref<System_Shell>> seen_;
};

// Five swordsmen and five archers a side, of races that change with the seed.
TEST(Skirmish, NoArcherStandsIdleBesideItsTarget) {
    auto catalogue = Catalogue::LoadFile(Catalogue::DefaultPath(), System::UnitModelBuilders());
    std::string stalledSeeds;
    int stalledTotal = 0, watchedTotal = 0;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        // Neighbouring seeds pair neighbouring races: seed 1 gives 1 against 2, seed 3 gives 3
        // against 0.
        const int a = static_cast<int>(seed % 4), b = static_cast<int>((seed + 1) % 4);
        Skirmish s(*catalogue, SharedField().mesh, SharedField().battlefield, {a, b}, seed);
        for (int side = 0; side < 2; ++side) {
            s.Spawn(side, 0, 5, 12, 8, 3);
            s.Spawn(side, 1, 5, 22, 8, 3);
        }
        RangedStallWatch watch(s, 5.0f);
        // The first two frames run without asking Alive, as the units need a step to start. The
        // cap is 90 * 50 = 4500 frames of 0.02 s, or 90 s.
        for (int frame = 0; frame < 90 * 50 && (frame < 2 || (s.Alive(0) > 0 && s.Alive(1) > 0)); ++frame) {
            s.scene().Step(0.02f);
            watch.AfterFrame(s.scene());
        }
        // Five archers on each of the two sides must have been seen; otherwise a run that watched
        // nobody would pass.
        ASSERT_EQ(watch.watched(), 10) << "seed " << seed;
        stalledTotal += watch.stalled();
        watchedTotal += watch.watched();
        if (watch.stalled() > 0)
            stalledSeeds += " seed " + std::to_string(seed) + ": " + std::to_string(watch.stalled()) + ";";
    }
    EXPECT_EQ(stalledTotal, 0) << stalledTotal << " of " << watchedTotal
                               << " archers stood more than 5 s beside a living target without shooting:"
                               << stalledSeeds;
}

}  // namespace
