/*
 * Follows a unit from set-up to removal, and also covers copies of the opponent's units and the
 * settings that unit templates are read from. A copy starts without a team and gets its identity
 * either from GetDataUnit or from a fallback after 2.5 seconds; the tests move scene time around
 * that moment to check both ways and their overlap. Other tests watch the health stream, death,
 * removal and the look given at set-up. The template tests need no scene: they parse JSON and look
 * for the expected text in the DataError.
 */
#include <gtest/gtest.h>

#include "CombatFixture.h"
#include "platform/DataReader.h"
#include "platform/Navigation.h"
#include "units/System_Weapon.h"

using namespace TestUnits;

namespace {

// Stands in for the relay's transform stream of a networked body.
class StreamView : public Component {};

struct UnitRecord {
    int numberTeam = 0;
    int numberUnitRace = 0;
    // A value of -1 tells GetDataUnit to keep the type the copy already has.
    int numberUnitType = 0;
};

struct NetworkCopy {
    System_Unit* unit;
    StreamView* view;
};

// A copy of the other player's unit as the relay creates it: no team, no race.
NetworkCopy Copy(Combat& s, int type, Vec3 at) {
    GameObject* o = s.scene->Instantiate(s.unitTemplate, at);
    auto* u = o->GetComponent<System_Unit>();
    // Without this the body would fall while the test lets scene time pass.
    o->GetComponent<Rigidbody>()->useGravity = false;
    u->numberUnitType = type;
    auto* view = o->AddComponent<StreamView>();
    // Starts disabled so that a test can see whether set-up switches it on.
    view->SetEnabled(false);
    u->transformView = view;
    return {u, view};
}

// Just before 2.5 seconds the copy is still without a team; just after, it has been set up as the
// away base's unit. It takes team and race from that side and keeps only its own type.
TEST(NetworkCopyTest, WithoutDataBecomesAnEnemyAfterTheWaitKeepingItsType) {
    Combat s;
    // A race other than the default 0, so the later check can tell a value taken from the base
    // from one that was never set.
    s.away->thisBase->numberUnitRace = 2;
    NetworkCopy c = Copy(s, 3, {0, 0, 0});
    // Differs from the full health of 100, which makes the reset during set-up visible.
    float streamed = 50;
    c.unit->OnPhotonSerializeView(false, streamed);
    s.scene->RunSeconds(2.4);
    EXPECT_EQ(c.unit->numberTeam, 0);
    EXPECT_FLOAT_EQ(c.unit->health, 50);
    s.scene->RunSeconds(0.2);
    EXPECT_EQ(c.unit->numberTeam, 2);
    EXPECT_EQ(c.unit->numberUnitRace, 2);
    EXPECT_EQ(c.unit->numberUnitType, 3);
    EXPECT_EQ(c.unit->myBase.get(), s.away);
    EXPECT_EQ(s.away->unitGroup.back().get(), c.unit);
    // A copy is moved by its stream: the agent, collider and gravity are off so they cannot pull
    // against it, and the stream view is on.
    EXPECT_FALSE(c.unit->navMeshAgent->enabled());
    EXPECT_TRUE(c.view->enabled());
    EXPECT_FALSE(c.unit->thisCollider->enabled());
    EXPECT_FALSE(c.unit->thisRigidbody->useGravity);
    // Set up as its type, with a reach of the weapon only: its collider was off when measured.
    EXPECT_FLOAT_EQ(c.unit->health, 100);
    EXPECT_FLOAT_EQ(c.unit->distanceAttack, 1);
    EXPECT_EQ(c.unit->globalTarget.get(), &s.home->thisBase->transform());
}

struct DataCase {
    const char* name;
    UnitRecord record;
    int expectedType;
};

class GetDataUnitTest : public ::testing::TestWithParam<DataCase> {};

// The given team number is stored as it is, but the base is the away one even for team 1. Bonuses
// are looked up in that owner's levels, so 100 health with a bonus of 0.5 becomes 150.
TEST_P(GetDataUnitTest, AlwaysTheOpponentsUnitWithTheOwnersBonuses) {
    json data = CombatCatalogue();
    data["races"][0]["unitTypes"][4]["abilities"] = {{{"bonusStats", {Ability("health", 0.5, 7)}}}};
    Combat s(data);
    // The list holds two numbers, but only 7 matches the ability added above, so exactly one bonus
    // is expected.
    s.away->thisUser->levelRaces[0].unitsLevel[4].numbersAbility = {0, 7};
    NetworkCopy c = Copy(s, 4, {0, 0, 0});
    s.Steps(1);
    c.unit->GetDataUnit(GetParam().record);
    EXPECT_EQ(c.unit->numberTeam, GetParam().record.numberTeam);
    EXPECT_EQ(c.unit->myBase.get(), s.away) << "whatever team it was given";
    EXPECT_EQ(c.unit->numberUnitRace, 0);
    EXPECT_EQ(c.unit->numberUnitType, GetParam().expectedType);
    ASSERT_EQ(c.unit->bonusStats.size(), 1u);
    EXPECT_FLOAT_EQ(c.unit->health, 150);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, GetDataUnitTest,
                         ::testing::Values(DataCase{"KeepsTypeOnMinusOne", {2, 0, -1}, 4},
                                           DataCase{"TakesTheGivenType", {2, 0, 4}, 4},
                                           DataCase{"TeamAsGiven", {1, 0, 4}, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArrivalCase {
    const char* name;
    std::vector<double> dataAt;  // seconds after the copy was made; the fallback comes at 2.5
};

// GoogleTest calls this to print the parameter; without it a failure would show the struct as raw
// bytes. It must stay in the namespace of the type to be found.
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class CopySetUpOnceTest : public ::testing::TestWithParam<ArrivalCase> {};

// Data may come before the fallback, after it or twice. Whatever the order, set-up must count
// once: a repeat would list the unit again in unitGroup or add a second bonus and push health past
// 150.
TEST_P(CopySetUpOnceTest, ListedOnceWithItsBonusesOnce) {
    json data = CombatCatalogue();
    data["races"][0]["unitTypes"][4]["abilities"] = {{{"bonusStats", {Ability("health", 0.5, 7)}}}};
    Combat s(data);
    s.away->thisUser->levelRaces[0].unitsLevel[4].numbersAbility = {7};
    NetworkCopy c = Copy(s, 4, {0, 0, 0});
    float streamed = 100;  // the owner's stream keeps the body alive meanwhile
    c.unit->OnPhotonSerializeView(false, streamed);
    const double made = s.scene->time.time;
    for (double at : GetParam().dataAt) {
        // The times are counted from the making of the copy, while RunSeconds takes a duration.
        // For 1.0 and 1.5 it runs 1.0 second, then 0.5.
        s.scene->RunSeconds(made + at - s.scene->time.time);
        c.unit->GetDataUnit(UnitRecord{2, 0, 4});
    }
    // Goes past both the fallback at 2.5 and the latest data at 3.0, so a late second set-up would
    // show.
    s.scene->RunSeconds(made + 3.5 - s.scene->time.time);
    EXPECT_EQ(c.unit->numberTeam, 2);
    EXPECT_EQ(std::count(s.away->unitGroup.begin(), s.away->unitGroup.end(), Ref<System_Unit>(c.unit)), 1);
    EXPECT_EQ(c.unit->bonusStats.size(), 1u);
    EXPECT_FLOAT_EQ(c.unit->health, 150);
}

INSTANTIATE_TEST_SUITE_P(NetworkCopyTest, CopySetUpOnceTest,
                         ::testing::Values(ArrivalCase{"DataBeforeTheFallback", {1.0}},
                                           ArrivalCase{"DataAfterTheFallback", {3.0}},
                                           ArrivalCase{"DataTwice", {1.0, 1.5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkCopyTest, WithoutSceneDriverStaysInert) {
    Combat s;
    s.scene->Destroy(&s.sceneManager->gameObject());
    // Completes the removal before the copy is made, so the copy starts in a scene that has no
    // manager.
    s.scene->FlushDestroyed();
    NetworkCopy c = Copy(s, 3, {0, 0, 0});
    float streamed = 50;
    c.unit->OnPhotonSerializeView(false, streamed);
    // More than twice the fallback wait, so a repeated attempt would show as well.
    s.scene->RunSeconds(5.2);
    EXPECT_EQ(c.unit->numberTeam, 0);
    EXPECT_FALSE(c.unit->myBase);
}

// True writes the unit's health to the stream, false overwrites the health with the streamed
// value, and neither raises the event. AddHealth raises it each time: 42 + 8 = 50, then 50 - 60 =
// -10.
TEST(Lifecycle, HealthStreamReadsAndWritesWithoutEvent) {
    Combat s;
    System_Unit* u = s.Still(s.home, 0, {0, 0, 0});
    int events = 0;
    auto sub = u->OnChangeHealth_Event.Subscribe([&](float) { ++events; });
    float out = 0;
    u->OnPhotonSerializeView(true, out);
    EXPECT_FLOAT_EQ(out, 100);
    float in = 42;
    u->OnPhotonSerializeView(false, in);
    EXPECT_FLOAT_EQ(u->health, 42);
    EXPECT_EQ(events, 0);
    u->AddHealth(8, true);
    u->AddHealth(60, false);
    EXPECT_FLOAT_EQ(u->health, -10) << "nothing clamps health";
    EXPECT_EQ(events, 2);
}

// On the first step after death the body plays Dead and loses its collider, agent, obstacle and
// highlight. It then sinks straight down and is destroyed once timeDead has passed.
TEST(Lifecycle, DeadBodySinksToMinusOneAndVanishes) {
    Combat s;
    System_Unit* u = s.Spawn(s.home, 0, {3, 0.5f, 4});
    // This reference turns empty when the object is destroyed, which tells the loop below when u
    // may no longer be used.
    Ref<GameObject> body = &u->gameObject();
    u->SetHealth(0);
    s.Steps(1);
    EXPECT_EQ(u->animationController->animationBehaviour, AnimationBehaviour::Dead);
    EXPECT_FALSE(u->thisCollider->enabled());
    EXPECT_FALSE(u->navMeshAgent->enabled());
    EXPECT_FALSE(u->navMeshObstacle->enabled());
    EXPECT_FALSE(u->highlightEffect->enabled());
    // Same x and z as the place of death; only the height is replaced by -1.
    EXPECT_EQ(u->deadPos, Vec3(3, -1, 4));
    float lowest = 1;
    // The limit of 10 seconds ends the loop if the body is never removed.
    while (body && s.scene->time.time < 10) {
        lowest = std::min(lowest, u->transform().position().y);
        EXPECT_FLOAT_EQ(u->transform().position().x, 3);
        s.Steps(1);
    }
    EXPECT_FALSE(body);
    // The body must reach -1 before it vanishes and must not go below it.
    EXPECT_FLOAT_EQ(lowest, -1);
    EXPECT_NEAR(s.scene->time.time, 0.02 + 3.0 + 0.04, 0.05) << "after timeDead";
    EXPECT_TRUE(s.home->unitGroup.empty()) << "swept from the group";
}

// Stop switches off the unit component itself, and RemoveUnit must still work on it afterwards.
// The object is there after 0.9 seconds and gone after 1.05, so the delay is about one second.
TEST(Lifecycle, StopAndRemoveUnit) {
    Combat s;
    System_Unit* u = s.Spawn(s.home, 0, {0, 0, 0});
    Ref<GameObject> body = &u->gameObject();
    u->Stop();
    EXPECT_FALSE(u->navMeshAgent->enabled());
    EXPECT_FALSE(u->enabled());
    EXPECT_EQ(u->animationController->animationBehaviour, AnimationBehaviour::Idle);
    u->RemoveUnit();
    s.scene->RunSeconds(0.9);
    EXPECT_TRUE(body);
    s.scene->RunSeconds(0.15);
    EXPECT_FALSE(body);
}

// The home unit gets the first team colour and the away unit the second; the skin goes by unit
// type.
TEST(Lifecycle, SetupGivesTeamColoursAndSkin) {
    Combat s;
    System_Unit* mine = s.Still(s.home, 1, {0, 0, 0});
    System_Unit* theirs = s.Still(s.away, 1, {10, 0, 0});
    EXPECT_EQ(mine->highlightEffect->seeThroughBorderColor, mine->teamColors[0]);
    EXPECT_EQ(mine->highlightEffect->seeThroughTintColor, mine->teamColors[0]);
    EXPECT_EQ(theirs->highlightEffect->seeThroughTintColor, theirs->teamColors[1]);
    EXPECT_TRUE(mine->highlightEffect->enabled());
    EXPECT_EQ(mine->rootSkin->sharedMesh, "skin1");
    EXPECT_EQ(mine->effectBlood, s.catalogue->prefabs.Get("blood"));
    // Reach: body width plus the bow's 12; the finder zone took the template's radius.
    EXPECT_FLOAT_EQ(mine->distanceAttack, 13);
    EXPECT_FLOAT_EQ(mine->targetFinde->targetFindeZone->radius, mine->targetFindeRadius);
    // The animator's parameter and the controller's own field hold the same weapon type and have
    // to agree.
    EXPECT_EQ(mine->animationController->animator->GetInteger("WeaponType"), static_cast<int>(WeaponType::bow));
    EXPECT_EQ(mine->animationController->weaponType, WeaponType::bow);
}

// The radius is copied from the unit to the finder zone on a step, so a change made after spawning
// still takes effect.
TEST(Lifecycle, FinderRadiusFollowsTheField) {
    Combat s;
    System_Unit* u = s.Spawn(s.home, 0, {0, 0, 0});
    u->targetFindeRadius = 4;
    s.Steps(1);
    EXPECT_FLOAT_EQ(u->targetFinde->targetFindeZone->radius, 4);
}

// The data has three separate faults, and one exception must name them all with their paths; a
// parser that stopped at the first would fail here.
TEST(Lifecycle, TemplateSettingsReportEveryProblem) {
    const auto library = AnimationLibrary::Load(AnimationLibrary::DefaultPath());
    json bad = {{"unitTemplate",
                 {{"body", {{"radius", -1}}},
                  {"animatorController", "Nope"},
                  {"animationPreferences", {{{"animationBehaviour", "Run"}, {"indexClipGPUI", 1}}}}}}};
    try {
        UnitTemplateSettings::Parse(bad, "units.json", library);
        FAIL() << "accepted bad data";
    } catch (const DataError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("units.json: unitTemplate.body.radius:"), std::string::npos) << m;
        EXPECT_NE(m.find("unitTemplate.animatorController: no animator controller named \"Nope\""), std::string::npos) << m;
        EXPECT_NE(m.find("unitTemplate.animationPreferences: must have 4 entries"), std::string::npos) << m;
    }
    // The settings shipped with the program must pass the same checks.
    EXPECT_NO_THROW(UnitTemplateSettings::Load(UnitTemplateSettings::DefaultPath(), library));
}

// A member of the wrong type is named with the file, not left to the JSON library's own message.
struct TemplateTypeCase {
    const char* name;
    const char* pointer;  // member replaced in the shipped units.json
    json value;
    // Part of the message, from the file name to the reason; other text may surround it.
    const char* expected;
};

class TemplateTypeTest : public ::testing::TestWithParam<TemplateTypeCase> {};

TEST_P(TemplateTypeTest, NamesFileAndMember) {
    const auto library = AnimationLibrary::Load(AnimationLibrary::DefaultPath());
    // Starts from valid settings, so the replaced member is the only thing that can be refused.
    json doc = json::parse(DataReader::ReadFile(UnitTemplateSettings::DefaultPath()));
    doc[json::json_pointer(GetParam().pointer)] = GetParam().value;
    try {
        UnitTemplateSettings::Parse(doc, "units.json", library);
        FAIL() << "accepted bad data";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
    }
}

// Besides wrong types, the table covers values out of range, such as a colour part of 4 where 1 is
// the limit, and a null, which is reported as missing rather than as a wrong type. List positions
// in the paths count from 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateTypeTest,
    ::testing::Values(
        TemplateTypeCase{"NameAsNumber", "/unitTemplate/animationPreferences/1/namePreference", 7,
                         "units.json: unitTemplate.animationPreferences[1].namePreference: must be a string, not 7"},
        TemplateTypeCase{"ClipAsText", "/unitTemplate/animationPreferences/0/indexClipGPUI", "0",
                         "units.json: unitTemplate.animationPreferences[0].indexClipGPUI: must be a whole number, not a string"},
        TemplateTypeCase{"BodyAsList", "/unitTemplate/body", json::array(),
                         "units.json: unitTemplate.body: must be an object, not a list"},
        TemplateTypeCase{"ColourAsText", "/unitTemplate/teamColors/1", "red",
                         "units.json: unitTemplate.teamColors[1]: must be a list, not a string"},
        TemplateTypeCase{"BrightColour", "/unitTemplate/teamColors/0/2", 4,
                         "units.json: unitTemplate.teamColors[0][2]: must be from 0 to 1"},
        TemplateTypeCase{"BoneAsObject", "/unitTemplate/bones/leftHand", json::object(),
                         "units.json: unitTemplate.bones.leftHand: must be a list, not an object"},
        TemplateTypeCase{"HugeMass", "/unitTemplate/body/mass", 1e300,
                         "units.json: unitTemplate.body.mass: must be from 0.001 to 1000000"},
        TemplateTypeCase{"NullController", "/unitTemplate/animationPreferences/2/animationBehaviour", nullptr,
                         "units.json: unitTemplate.animationPreferences[2].animationBehaviour: missing"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
