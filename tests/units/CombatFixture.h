#pragma once
// Battles of real unit templates on the fixture catalogue: two bases with
// their level-1 buildings, units spawned by the bases.
#include <memory>
#include <vector>

#include "BattleFixture.h"
#include "units/System_AI_Target.h"
#include "units/System_Animation_Controller.h"
#include "units/System_Base_AttackPoint.h"
#include "units/System_Base_Components.h"
#include "units/System_Base_HitPoint.h"
#include "units/System_TargetFinde.h"
#include "units/UnitTemplate.h"

namespace TestUnits {

using namespace TestBattle;
using namespace Tarnwick::System;
using Tarnwick::System::System_Base;
using Tarnwick::System::System_Unit;

// Type 4 of every race carries a blade (attack 30) and the bow shoots for 18,
// so that both get through armour 10. Fire bolts stay after arrival.
inline json CombatCatalogue() {
    json j = FixtureCatalogue();
    for (auto& race : j["races"]) race["unitTypes"][4]["weapon"] = "blade";
    j["weapons"]["bow"]["attack"] = 18;
    j["shells"]["fire"]["hitDestroy"] = false;
    return j;
}

struct Combat : Battle {
    System_Base* home = nullptr;  // index 0, team 1: the local player's
    System_Base* away = nullptr;  // index 1, team 2

    explicit Combat(const json& data = CombatCatalogue(), std::uint32_t seed = 7,
                    std::shared_ptr<Tarnwick::DB::DB_User> homeUser = nullptr)
        : Battle(data, seed) {
        unitTemplate = MakeUnitTemplate(*catalogue);
        home = AddBase(1, homeUser);
        away = AddBase(2);
        home->transform().SetPosition({0, 0, -60});
        away->transform().SetPosition({0, 0, 60});
        home->thisBase->globalTarget = &away->thisBase->transform();
        away->thisBase->globalTarget = &home->thisBase->transform();
        Steps(1);  // the first physics step builds level 1
    }

    // A unit bought by base, placed at a point and started.
    System_Unit* Spawn(System_Base* base, int type, Vec3 at, bool start = true) {
        base->SpawnUnit(type);
        System_Unit* u = base->unitGroup.back().get();
        u->transform().SetPosition(at);
        // No ground here and no crowd holding the body up.
        u->GetComponent<Rigidbody>()->useGravity = false;
        if (start) Steps(1);
        return u;
    }
    // Started, then left without its per-frame logic, so that tests drive it.
    // Its first frame runs without the enemy base as a fallback target, so that
    // it holds no building's hit point.
    System_Unit* Still(System_Base* base, int type, Vec3 at) {
        System_Unit* u = Spawn(base, type, at, false);
        TransformRef enemyBase = u->globalTarget;
        u->globalTarget = nullptr;
        Steps(1);
        u->SetEnabled(false);
        u->globalTarget = enemyBase;
        return u;
    }
    // Aims a's target record at b directly.
    static void Aim(System_Unit* a, System_Unit* b) {
        a->aITarget->FixedTarget(&b->transform());
    }
};

}  // namespace TestUnits
