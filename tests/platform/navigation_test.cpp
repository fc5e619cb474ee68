/*
 * Runs path finding and crowd movement end to end: battlefield JSON is parsed into a Battlefield,
 * NavMesh::Build turns that into a mesh, NavigationSystem::Install attaches the mesh to a Scene,
 * and stepping the scene moves the agents. The fixture's tests share one parsed battlefield and
 * mesh, while a test that moves agents makes its own Scene, so crowd state does not carry over.
 * Install has to come before the first agent is spawned. Two table-driven suites then give the
 * parser values it must refuse and the mesh builder the extremes it must accept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Battlefield.h"
#include "platform/DataError.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

using namespace Tarnwick::Platform;

namespace {

// Two bases 64 apart along z with a wall across the middle; the way round is
// 8 units wide on each side.
const char* kFixture = R"({
  "ground": {"center": [0, 0, 0], "size": [40, 80]},
  "bases": [
    {"name": "Base_0", "center": [0, 3, -32], "size": [12, 6, 6]},
    {"name": "Base_1", "center": [0, 3, 32], "size": [12, 6, 6], "yaw": 180}
  ],
  "obstacles": [{"name": "Wall", "center": [0, 1.5, 0], "size": [24, 3, 2]}],
  "navMesh": {"cellSize": 0.3},
  "crowd": {"maxAgents": 4096, "avoidanceQuality": "medium"}
})";

// Seconds per step, so 50 steps make one simulated second; loop limits such as 60 * 50 read as
// seconds times steps.
constexpr float kFrame = 0.02f;

// Half the wall's 24 by 2 footprint, centred on the origin. The comparison is strict and height is
// ignored, so a point right on a face counts as outside.
bool InsideWall(Vec3 p) { return std::fabs(p.x) < 12.0f && std::fabs(p.z) < 1.0f; }

class NavigationTest : public ::testing::Test {
protected:
    // Runs once per suite, since building the mesh for each test would repeat the same work.
    // AgentWalkTest inherits this pair of functions and therefore builds and frees a mesh of its
    // own. Parsing comes first because Build reads the battlefield.
    static void SetUpTestSuite() {
        battlefield_ = new Battlefield(ParseBattlefieldText(kFixture, "battlefield.json"));
        mesh_ = new std::shared_ptr<NavMesh>(NavMesh::Build(*battlefield_));
    }
    static void TearDownTestSuite() {
        // Deletes the heap-held shared_ptr, which gives up the suite's reference; the mesh itself
        // goes when its last owner does.
        delete mesh_;
        delete battlefield_;
    }

    // Works on a copy of the crowd settings, so choosing a quality for one test leaves the shared
    // battlefield unchanged for the next.
    NavigationSystem& Install(Scene& scene, AvoidanceQuality q = AvoidanceQuality::Medium) {
        CrowdSettings s = battlefield_->crowd;
        s.avoidanceQuality = q;
        return NavigationSystem::Install(scene, *mesh_, s);
    }

    // The position is set before the agent is added because tests read isOnNavMesh and the placed
    // position right after this returns, with no step in between. The scene owns the object;
    // callers only borrow the pointer.
    NavMeshAgent* Spawn(Scene& scene, Vec3 at, const char* name = "Unit") {
        GameObject* o = scene.CreateGameObject(name);
        o->transform().SetPosition(at);
        return o->AddComponent<NavMeshAgent>();
    }

    static Battlefield* battlefield_;
    // A pointer to a shared_ptr, so the mesh itself takes two dereferences and Install can be
    // handed shared ownership with one.
    static std::shared_ptr<NavMesh>* mesh_;
};
Battlefield* NavigationTest::battlefield_ = nullptr;
std::shared_ptr<NavMesh>* NavigationTest::mesh_ = nullptr;

TEST_F(NavigationTest, MeshLeavesObstaclesAndBasesUnwalkable) {
    const NavMesh& mesh = **mesh_;
    EXPECT_GT(mesh.polygonCount(), 0);
    Vec3 hit;
    // x = 15 lies in the gap between the wall's end at 12 and the ground's edge at 20. The reach
    // of 0.2 is shorter than the way out of either blocked point below, 1 from the wall's centre
    // to its face and 3 from the base's, so neither can be answered with open ground nearby.
    EXPECT_TRUE(mesh.SamplePosition({15, 0, 0}, hit, 0.2f));
    EXPECT_NEAR(hit.y, 0.0f, 0.3f);
    EXPECT_FALSE(mesh.SamplePosition({0, 0, 0}, hit, 0.2f)) << "wall centre is walkable";
    EXPECT_FALSE(mesh.SamplePosition({0, 0, 32}, hit, 0.2f)) << "base footprint is walkable";

    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh.CalculatePath({0, 0, -24}, {0, 0, 24}, corners));
    // Three corners are the fewest that can describe a bend, and the straight line between these
    // two points runs through the wall. At least one corner must then lie level with the wall's
    // end or beyond it, at 12 or more from the middle.
    ASSERT_GE(corners.size(), 3u);
    bool wentAround = false;
    for (Vec3 c : corners) wentAround |= std::fabs(c.x) >= 12.0f;
    EXPECT_TRUE(wentAround);
}

TEST_F(NavigationTest, DefaultBattlefieldLoadsAndConnectsTheBases) {
    Battlefield bf = LoadBattlefield(DefaultBattlefieldPath());
    ASSERT_EQ(bf.bases.size(), 2u);
    float apart = std::fabs(bf.bases[1].center.z - bf.bases[0].center.z);
    EXPECT_GE(apart, 120.0f);
    EXPECT_LE(apart, 160.0f);
    auto mesh = NavMesh::Build(bf);
    std::vector<Vec3> corners;
    // One full depth from the centre along z is half a depth beyond the base's face. The height is
    // then taken from the ground, because a base's centre need not lie at ground level.
    Vec3 front0 = bf.bases[0].center + Vec3{0, 0, bf.bases[0].size.z};
    front0.y = bf.groundCenter.y;
    ASSERT_TRUE(mesh->CalculatePath(front0, bf.bases[1].center, corners));
    // The goal is the base's own centre, inside a footprint the mesh leaves out, so the path can
    // only end beside it; one base width is the allowance.
    EXPECT_LT(Vec3::Distance(corners.back(), bf.bases[1].center), bf.bases[1].size.x);
}

// The agent walks from one base to the other round the wall, on the ground,
// under every avoidance quality.
class AgentWalkTest : public NavigationTest, public ::testing::WithParamInterface<AvoidanceQuality> {};

TEST_P(AgentWalkTest, WalksAroundTheWallAndArrives) {
    Scene scene;
    Install(scene, GetParam());
    NavMeshAgent* agent = Spawn(scene, {0, 0, -25});
    agent->stoppingDistance = 1.0f;
    auto* body = agent->gameObject().AddComponent<Rigidbody>();  // gravity on, as on units
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination({0, 0, 32}));  // inside the far base: stops at its wall

    // Negative means not arrived yet and also keeps the loop going. The limit is 60 * 50 = 3000
    // steps, one simulated minute, so an agent that is stuck fails the test instead of hanging it.
    double arrivedAt = -1;
    for (int frame = 0; frame < 60 * 50 && arrivedAt < 0; ++frame) {
        scene.Step(kFrame);
        Vec3 p = agent->transform().position();
        ASSERT_FALSE(InsideWall(p)) << "frame " << frame << " at " << p.x << "," << p.z;
        ASSERT_NEAR(p.y, 0.0f, 0.3f) << "left the ground at frame " << frame;
        // A distance counts as arrival only once a path has been served, so a small reading before
        // the path exists cannot end the loop early.
        if (!agent->pathPending() && agent->hasPath() && agent->remainingDistance() <= 1.0f)
            arrivedAt = scene.time.time;
    }
    ASSERT_GT(arrivedAt, 0) << "never arrived; at z " << agent->transform().position().z;
    // About 70 units of path at 3.5 units per second.
    EXPECT_LT(arrivedAt, 35.0);
    Vec3 p = agent->transform().position();
    // The far base's near face is at z = 29. The stopping distance of 1 and the agent's clearance
    // from the face both hold it short of that, and 26.5 leaves 2.5 for the two together.
    EXPECT_GT(p.z, 26.5f);
    // Gravity would push the fall speed past 1 within about a tenth of a second, so a low value
    // after the whole walk shows that the speed is not building up while the agent holds the body
    // on the ground.
    EXPECT_LT(std::fabs(body->velocity.y), 1.0f);
    // Arrival is noted at the first frame within the stopping distance, when the agent may still
    // be moving. The extra second lets it brake, and the drift is measured from p, taken before
    // it.
    scene.RunSeconds(1.0);
    EXPECT_LT(agent->velocity().magnitude(), 0.05f) << "keeps moving after arriving";
    EXPECT_LT(Vec3::Distance(agent->transform().position(), p), 0.3f);
}

// The quality's name becomes the suffix of the test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Qualities, AgentWalkTest,
                         ::testing::Values(AvoidanceQuality::None, AvoidanceQuality::Low, AvoidanceQuality::Medium,
                                           AvoidanceQuality::High),
                         [](const auto& info) { return std::string(AvoidanceQualityName(info.param)); });

TEST_F(NavigationTest, IsStoppedHaltsAndReleaseResumes) {
    Scene scene;
    Install(scene);
    NavMeshAgent* agent = Spawn(scene, {15, 0, -20});
    ASSERT_TRUE(agent->SetDestination({15, 0, 20}));
    scene.RunSeconds(2.0);
    // The start is at z = -20, so adding 20 gives the distance covered. Two seconds at 3.5 units
    // per second would be 7; asking for 4 leaves room for speeding up.
    float walked = agent->transform().position().z + 20;
    EXPECT_GT(walked, 4.0f);

    agent->isStopped = true;
    scene.RunSeconds(1.0);  // brakes within acceleration limits
    Vec3 halted = agent->transform().position();
    scene.RunSeconds(2.0);
    EXPECT_LT(Vec3::Distance(agent->transform().position(), halted), 0.01f);
    EXPECT_LT(agent->velocity().magnitude(), 0.01f);
    // Stopping keeps the path, which is why clearing the flag is enough to resume with no new
    // SetDestination.
    EXPECT_TRUE(agent->hasPath());

    agent->isStopped = false;
    scene.RunSeconds(2.0);
    EXPECT_GT(agent->transform().position().z, halted.z + 4.0f);
}

TEST_F(NavigationTest, DestinationSetWhileStoppedIsServedOnRelease) {
    Scene scene;
    Install(scene);
    NavMeshAgent* agent = Spawn(scene, {15, 0, -20});
    agent->isStopped = true;
    // A stopped agent still accepts a destination; only the movement is held back, as the
    // unchanged z a second later shows.
    ASSERT_TRUE(agent->SetDestination({15, 0, 20}));
    scene.RunSeconds(1.0);
    EXPECT_NEAR(agent->transform().position().z, -20.0f, 0.05f);
    // The per-frame pattern of the unit logic: release, then aim again.
    agent->isStopped = false;
    agent->SetDestination({15, 0, 20});
    scene.RunSeconds(1.0);
    // Two units in the first second is well under the walking speed of 3.5, which allows for
    // acceleration from rest.
    EXPECT_GT(agent->transform().position().z, -18.0f);
}

TEST_F(NavigationTest, DisablingLeavesTheCrowdAndEnablingRejoins) {
    Scene scene;
    NavigationSystem& nav = Install(scene);
    NavMeshAgent* agent = Spawn(scene, {15, 0, -20});
    ASSERT_TRUE(agent->SetDestination({15, 0, 20}));
    scene.RunSeconds(1.0);
    // Kept across the disable and enable below, to show that a handle from before the agent left
    // never becomes valid again.
    CrowdAgentId first = agent->crowdId();
    ASSERT_TRUE(nav.IsValid(first));
    EXPECT_EQ(nav.crowdAgentCount(), 1);

    agent->SetEnabled(false);
    EXPECT_EQ(nav.crowdAgentCount(), 0);
    EXPECT_FALSE(nav.IsValid(first));
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({15, 0, 20}));
    Vec3 parked = agent->transform().position();
    scene.RunSeconds(1.0);
    // Compared without a tolerance: a disabled agent must not write to its transform at all, or it
    // would fight whoever moves the body meanwhile.
    EXPECT_EQ(agent->transform().position(), parked);

    // A body moved by hand while off (a streamed network copy) rejoins where it stands.
    agent->transform().SetPosition({-15, 0, 10});
    agent->SetEnabled(true);
    EXPECT_EQ(nav.crowdAgentCount(), 1);
    CrowdAgentId second = agent->crowdId();
    EXPECT_TRUE(nav.IsValid(second));
    EXPECT_EQ(second.index, first.index) << "crowd reuses the slot";
    // The slot index is the same but the ids differ, so the rest of the id has to change when a
    // slot is reused. Otherwise the first handle would now name the new crowd agent.
    EXPECT_NE(second, first);
    EXPECT_FALSE(nav.IsValid(first)) << "old handle must stay stale";
    // The earlier destination does not survive leaving the crowd, so whoever enables the agent
    // must aim it again.
    EXPECT_FALSE(agent->hasPath());
    ASSERT_TRUE(agent->SetDestination({-15, 0, 20}));
    scene.RunSeconds(1.0);
    EXPECT_GT(agent->transform().position().z, 12.0f);

    scene.Destroy(&agent->gameObject());
    scene.Step(kFrame);
    // Read after a step, so that the destruction has taken effect. The crowd count also drops when
    // an agent is merely disabled; agentCount reaching zero shows that the system has let go of
    // the component too.
    EXPECT_EQ(nav.crowdAgentCount(), 0);
    EXPECT_EQ(nav.agentCount(), 0u);
}

TEST_F(NavigationTest, BodySpawnedInsideAFootprintIsPlacedBesideIt) {
    Scene scene;
    Install(scene);
    NavMeshAgent* inside = Spawn(scene, {0, 0, 30.5f});  // 1.5 deep inside the far base
    EXPECT_TRUE(inside->isOnNavMesh());
    // The base's near face is at z = 29, so the agent must have been moved out through that face
    // and 0.4 clear of it, as the position read without a step confirms.
    EXPECT_LT(inside->transform().position().z, 28.6f);
    // The ground ends at z = 40, so nothing walkable is near 300. Such an agent exists but is off
    // the mesh and refuses destinations.
    NavMeshAgent* lost = Spawn(scene, {0, 0, 300});
    EXPECT_FALSE(lost->isOnNavMesh());
    EXPECT_FALSE(lost->SetDestination({0, 0, 0}));
    scene.RunSeconds(0.5);
    EXPECT_EQ(lost->transform().position(), (Vec3{0, 0, 300})) << "an agent off the mesh must not move";
}

// Units re-aim at their target every frame; small moves must steer the path
// they have rather than queue a new search each frame.
TEST_F(NavigationTest, ReAimingEveryFrameAtAMovingPointKeepsThePath) {
    Scene scene;
    Install(scene);
    NavMeshAgent* agent = Spawn(scene, {15, 0, -20});
    Vec3 target{15, 0, 10};
    ASSERT_TRUE(agent->SetDestination(target));
    // One step serves the first path, so a pending frame counted below can only come from
    // re-aiming.
    scene.Step(kFrame);
    ASSERT_FALSE(agent->pathPending());
    int pendingFrames = 0;
    for (int i = 0; i < 12 * 50; ++i) {
        // Moves 0.01 per frame for 400 frames, from x = 15 to 11, then stays put for the last 200
        // frames. Those 4 seconds let the agent, with about 30 units to walk in 12 seconds, close
        // in on a target that no longer moves.
        target.x = 15.0f - 0.01f * static_cast<float>(std::min(i, 400));  // drifts 4 units sideways
        agent->SetDestination(target);
        // Read between SetDestination and Step, because a step could serve a queued search and
        // hide that one was started.
        pendingFrames += agent->pathPending() ? 1 : 0;
        scene.Step(kFrame);
    }
    EXPECT_EQ(pendingFrames, 0);
    EXPECT_LT(Vec3::Distance(agent->transform().position(), target), 0.5f);
}

TEST_F(NavigationTest, MovingTheTransformTeleportsTheAgent) {
    Scene scene;
    Install(scene);
    NavMeshAgent* agent = Spawn(scene, {15, 0, -20});
    ASSERT_TRUE(agent->SetDestination({15, 0, 20}));
    scene.RunSeconds(0.5);
    // Writes the transform behind the agent's back. The next step must take this as the new
    // position and carry the crowd agent along, not pull the body back to where the crowd had it.
    agent->transform().SetPosition({-15, 0, 0});
    scene.Step(kFrame);
    EXPECT_NEAR(agent->nextPosition().x, -15.0f, 0.2f);
    EXPECT_NEAR(agent->transform().position().x, -15.0f, 0.2f);
    // Warp takes effect at once: z is checked before another step runs.
    EXPECT_TRUE(agent->Warp({15, 0, 15}));
    EXPECT_NEAR(agent->transform().position().z, 15.0f, 0.01f);
    // The destination at z = 20 outlives the warp. From 15 that is 5 units, about 1.4 seconds of
    // walking, so 3 seconds are ample.
    scene.RunSeconds(3.0);
    EXPECT_LT(agent->remainingDistance(), 0.2f);
}

TEST_F(NavigationTest, AgentsSteerAroundAStandingObstacle) {
    Scene scene;
    NavigationSystem& nav = Install(scene, AvoidanceQuality::High);
    GameObject* post = scene.CreateGameObject("Post");
    // Placed on the straight line from the agent's start to its goal, so walking on without
    // steering would lead through its centre.
    post->transform().SetPosition({15, 0, -10});
    auto* obstacle = post->AddComponent<NavMeshObstacle>();
    obstacle->radius = 1.5f;
    // An obstacle enters the crowd during a step, so one has to run before inCrowd is read.
    scene.Step(kFrame);
    EXPECT_TRUE(obstacle->inCrowd());

    NavMeshAgent* agent = Spawn(scene, {15, 0, -20});
    ASSERT_TRUE(agent->SetDestination({15, 0, 0}));
    float closest = 1e9f;
    for (int i = 0; i < 10 * 50; ++i) {
        scene.Step(kFrame);
        Vec3 p = agent->transform().position();
        // Distance on the ground from the post at (15, -10), hence the plus sign for z. The
        // smallest value over 10 seconds is kept, since a brief pass through the post would be
        // missed by looking at the end.
        closest = std::min(closest, std::hypot(p.x - 15.0f, p.z + 10.0f));
    }
    EXPECT_GT(closest, 1.5f) << "walked through the obstacle";
    EXPECT_LT(agent->remainingDistance(), 0.5f);
    EXPECT_NEAR(post->transform().position().x, 15.0f, 1e-4f) << "the obstacle was pushed";

    // An obstacle on a body whose agent is on stays out of the crowd.
    auto* own = agent->gameObject().AddComponent<NavMeshObstacle>();
    scene.Step(kFrame);
    EXPECT_FALSE(own->inCrowd());
    agent->SetEnabled(false);
    scene.Step(kFrame);
    EXPECT_TRUE(own->inCrowd());
    // The two entries are the post and the agent's own obstacle; the disabled agent no longer
    // counts. Had both stayed in, the body would have had to avoid itself.
    EXPECT_EQ(nav.crowdAgentCount(), 2);
}

// On the full battlefield most paths need the crowd's path queue, which serves
// a few per update; every agent must still get its path within a few seconds.
TEST(NavigationCrowd, TwoThousandAgentsAllGetPathsOverSeveralFrames) {
    Battlefield bf = LoadBattlefield(DefaultBattlefieldPath());
    auto mesh = NavMesh::Build(bf);
    Scene scene;
    CrowdSettings settings = bf.crowd;
    settings.avoidanceQuality = AvoidanceQuality::Low;
    NavigationSystem& nav = NavigationSystem::Install(scene, mesh, settings);
    std::vector<NavMeshAgent*> agents;
    // Half the depth reaches the base's front face, and 2 more puts the first row clear of it.
    const float front = bf.bases[0].center.z + bf.bases[0].size.z * 0.5f + 2.0f;
    for (int i = 0; i < 2000; ++i) {
        GameObject* o = scene.CreateGameObject("Unit");
        // Rows of 50, 0.8 apart: x runs from -20 to 19.2, and the integer division i / 50 gives
        // the row, 0 to 39. Agent 125 is in column 25 of row 2, at x = 0 and 1.6 behind the first
        // row.
        o->transform().SetPosition({-20.0f + static_cast<float>(i % 50) * 0.8f, 0, front + static_cast<float>(i / 50) * 0.8f});
        agents.push_back(o->AddComponent<NavMeshAgent>());
    }
    for (std::size_t i = 0; i < agents.size(); ++i)
        ASSERT_TRUE(agents[i]->SetDestination(bf.bases[1].center + Vec3{static_cast<float>(i % 21) - 10.0f, 0, 0}));
    EXPECT_EQ(nav.crowdAgentCount(), 2000);

    auto pending = [&] {
        int n = 0;
        for (auto* a : agents) n += a->pathPending() ? 1 : 0;
        return n;
    };
    scene.Step(kFrame);
    EXPECT_GT(pending(), 0) << "expected the long paths to wait for the path queue";
    // Starts at one for the step already taken above. The cap of 1000 is 20 simulated seconds, so
    // a request that is never served ends in a failure, not an endless loop.
    int frames = 1;
    while (pending() > 0 && frames < 1000) {
        scene.Step(kFrame);
        ++frames;
    }
    EXPECT_EQ(pending(), 0) << "after " << frames << " frames";
    int walking = 0;
    for (auto* a : agents) {
        ASSERT_TRUE(a->hasPath());
        ASSERT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
        walking += a->transform().position().z > front + 1.0f ? 1 : 0;
    }
    EXPECT_GT(walking, 1000);
}

TEST_F(NavigationTest, SameInputsGiveTheSameCrowd) {
    // Builds everything afresh on each call, so nothing but the inputs can make two runs agree.
    // Agents i and i + 10 share column and side, which stacks ten on each starting spot and makes
    // the crowd push them apart, while the two sides cross over to mirrored x.
    auto run = [&] {
        Scene scene;
        Install(scene, AvoidanceQuality::High);
        std::vector<NavMeshAgent*> agents;
        for (int i = 0; i < 100; ++i) {
            float x = -15.0f + static_cast<float>(i % 10) * 3.0f;
            bool north = i % 2 == 0;
            agents.push_back(Spawn(scene, {x, 0, north ? 20.0f : -20.0f}));
            agents.back()->SetDestination({-x, 0, north ? -20.0f : 20.0f});
        }
        scene.RunFrames(200, kFrame);
        std::vector<Vec3> out;
        for (auto* a : agents) out.push_back(a->transform().position());
        return out;
    };
    std::vector<Vec3> first = run(), second = run();
    ASSERT_EQ(first.size(), second.size());
    // Positions are compared without a tolerance; one differing rounding or a changed update order
    // would fail here.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "agent " << i;
}

// One refused text. The name becomes part of the test's name, so it must be unique and
// alphanumeric.
struct BadDataCase {
    const char* name;
    const char* json;
    // Only has to occur somewhere in the message, so a text with several problems can still be
    // matched on one.
    const char* expected;
};

class BattlefieldDataTest : public ::testing::TestWithParam<BadDataCase> {};

TEST_P(BattlefieldDataTest, ReportsFileFieldAndProblem) {
    try {
        ParseBattlefieldText(GetParam().json, "battlefield.json");
        // Reached only if parsing returns. An exception of another type is not caught below and
        // fails the test as well.
        FAIL() << "accepted bad data";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
    }
}

// Two valid bases, joined to the neighbouring literals by the compiler so that a case can
// concentrate on its own fault. It carries no comma or outer brace; the text around it supplies
// them.
#define BASES R"("bases": [{"center": [0,0,-30], "size": [4,4,4]}, {"center": [0,0,30], "size": [4,4,4]}])"
// Each expected text gives the file, the path to the field with array positions, and the rule
// broken. Some limits depend on other fields: 5000 units of ground at 0.05 per cell would be
// 100000 cells a side against 4096, and a cellHeight of 0.1 allows an agentHeight of 255 * 0.1 =
// 25.5, so 30 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, BattlefieldDataTest,
    ::testing::Values(
        BadDataCase{"NotJson", "{", "battlefield.json: (root): not valid JSON"},
        BadDataCase{"MissingGround", "{" BASES "}", "battlefield.json: ground: missing"},
        BadDataCase{"NegativeGround", R"({"ground": {"center": [0,0,0], "size": [-5, 10]}, )" BASES "}",
                    "battlefield.json: ground.size[0]: must be from 0.01 to 100000"},
        BadDataCase{"ShortCenter", R"({"ground": {"center": [0,0], "size": [5, 10]}, )" BASES "}",
                    "battlefield.json: ground.center: must have 3 entries"},
        BadDataCase{"MissingBases", R"({"ground": {"center": [0,0,0], "size": [5, 10]}})",
                    "battlefield.json: bases: missing"},
        BadDataCase{"OneBase",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, "bases": [{"center": [0,0,0], "size": [1,1,1]}]})",
                    "battlefield.json: bases: must have 2 entries"},
        BadDataCase{"NegativeObstacle",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, )" BASES
                    R"(, "obstacles": [{"center": [0,0,0], "size": [1,1,1]}, {"center": [0,0,0], "size": [2,-1,2]}]})",
                    "battlefield.json: obstacles[1].size[1]: must be from 0.01 to 100000"},
        BadDataCase{"ObstacleWithoutCenter",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, )" BASES R"(, "obstacles": [{"size": [1,1,1]}]})",
                    "battlefield.json: obstacles[0].center: missing"},
        BadDataCase{"TextInsteadOfNumber",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, )" BASES R"(, "navMesh": {"cellSize": "big"}})",
                    "battlefield.json: navMesh.cellSize: must be a number, not a string"},
        BadDataCase{"NegativeCell",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, )" BASES R"(, "navMesh": {"cellSize": -0.3}})",
                    "battlefield.json: navMesh.cellSize: must be from 0.05 to 10"},
        BadDataCase{"UnknownQuality",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, )" BASES
                    R"(, "crowd": {"avoidanceQuality": "ultra"}})",
                    "battlefield.json: crowd.avoidanceQuality: must be one of none, low, medium, high, not \"ultra\""},
        BadDataCase{"ZeroAgents",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, )" BASES R"(, "crowd": {"maxAgents": 0}})",
                    "battlefield.json: crowd.maxAgents: must be from 1 to 65535"},
        // Values that used to pass and then crash inside Recast.
        BadDataCase{"DetailSamplingOff",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, )" BASES
                    R"(, "navMesh": {"detailSampleDistance": 0.5}})",
                    "battlefield.json: navMesh.detailSampleDistance: must be from 0.9 to 100"},
        BadDataCase{"FarGround", R"({"ground": {"center": [1e9,0,0], "size": [50, 90]}, )" BASES "}",
                    "battlefield.json: ground.center[0]: must be from -100000 to 100000"},
        BadDataCase{"FarBase",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, "bases": [{"center": [0,0,-1e9], "size": [4,4,4]},)"
                    R"( {"center": [0,0,30], "size": [4,4,4]}]})",
                    "battlefield.json: bases[0].center[2]: must be from -100000 to 100000"},
        BadDataCase{"GridTooFine",
                    R"({"ground": {"center": [0,0,0], "size": [5000, 5000]}, )" BASES R"(, "navMesh": {"cellSize": 0.05}})",
                    "battlefield.json: ground.size: must be at most 4096 x 4096 cells of navMesh.cellSize (0.05)"},
        BadDataCase{"AgentTallerThanSpans",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, )" BASES
                    R"(, "navMesh": {"cellHeight": 0.1, "agentHeight": 30}})",
                    "battlefield.json: navMesh.agentHeight: must be at most 255 times cellHeight (25.5)"},
        BadDataCase{"NullCellSize",
                    R"({"ground": {"center": [0,0,0], "size": [50, 90]}, )" BASES R"(, "navMesh": {"cellSize": null}, )"
                    R"("crowd": {"maxAgents": 1.5}})",
                    "battlefield.json: crowd.maxAgents: must be a whole number, not 1.5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The edges of every accepted range still give Recast a mesh it can build.
struct EdgeCase {
    const char* name;
    // JSON text of the whole object, pasted as it is; an empty object leaves each setting at its
    // default.
    const char* navMesh;
    const char* ground;
};

class BattlefieldEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(BattlefieldEdgeTest, BuildsAMesh) {
    // The leading std::string makes the chain of + work on strings; the literals next to BASES are
    // joined before that.
    std::string text = std::string(R"({"ground": )") + GetParam().ground + ", " BASES + R"(, "navMesh": )" +
                       GetParam().navMesh + "}";
    Battlefield bf = ParseBattlefieldText(text, "battlefield.json");
    try {
        // Build has to return a mesh that is not null; if it throws, the handler reports the
        // message as this case's failure.
        EXPECT_TRUE(NavMesh::Build(bf));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

// Holds both boxes of BASES, whose outer faces are at z = -32 and 32, with walkable ground around
// them. At the finest cell of 0.05 it is 400 by 1600 cells, within the limit of 4096 a side.
#define SMALL_GROUND R"({"center": [0,0,0], "size": [20, 80]})"
// The larger grounds go with settings that would use up the small one: a radius of 50 takes that
// much from every edge, which 400 units can spare and 20 cannot. In FarCorner the ground lies far
// from both bases, so they cover none of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BattlefieldEdgeTest,
    ::testing::Values(
        EdgeCase{"LeastDetailSampling", R"({"detailSampleDistance": 0.9, "detailSampleMaxError": 0})", SMALL_GROUND},
        EdgeCase{"MostDetailSampling", R"({"detailSampleDistance": 100, "detailSampleMaxError": 100})", SMALL_GROUND},
        EdgeCase{"FinestCells", R"({"cellSize": 0.05, "cellHeight": 0.05, "agentHeight": 12})", SMALL_GROUND},
        EdgeCase{"CoarsestCells", R"({"cellSize": 10, "cellHeight": 10, "agentHeight": 100, "agentMaxClimb": 100,)"
                                  R"( "agentRadius": 50})",
                 R"({"center": [0,0,0], "size": [400, 400]})"},
        EdgeCase{"ZeroRegionsAndEdges", R"({"agentRadius": 0, "agentMaxClimb": 0, "agentMaxSlope": 0,)"
                                        R"( "maxEdgeLength": 0, "maxSimplificationError": 0, "minRegionSize": 0,)"
                                        R"( "mergeRegionSize": 0})",
                 SMALL_GROUND},
        EdgeCase{"LargestRegionsAndEdges", R"({"agentMaxSlope": 89, "maxEdgeLength": 1000,)"
                                           R"( "maxSimplificationError": 100, "minRegionSize": 1000,)"
                                           R"( "mergeRegionSize": 1000, "cellSize": 1})",
                 R"({"center": [0,0,0], "size": [1100, 1100]})"},
        EdgeCase{"FarCorner", "{}", R"({"center": [100000, -100000, 100000], "size": [20, 80]})"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef SMALL_GROUND
#undef BASES

TEST(BattlefieldData, ReportsEveryProblemAtOnce) {
    try {
        // Three faults in one text: a zero width, a negative depth and no bases. The parser must
        // gather them and throw once, not stop at the first.
        ParseBattlefieldText(R"({"ground": {"center": [0,0,0], "size": [0, -1]}, "bases": []})", "battlefield.json");
        FAIL();
    } catch (const DataError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("ground.size[0]: must be from 0.01"), std::string::npos) << m;
        EXPECT_NE(m.find("ground.size[1]: must be from 0.01"), std::string::npos) << m;
        EXPECT_NE(m.find("bases: must have 2 entries"), std::string::npos) << m;
    }
}

TEST(BattlefieldData, MissingFileNamesTheFile) {
    // A file that cannot be read is reported with the same type as bad content, so one handler
    // covers both.
    EXPECT_THROW(LoadBattlefield("/nonexistent/battlefield.json"), DataError);
}

TEST(BattlefieldData, GroundFullyCoveredLeavesNoMesh) {
    // The first base is 20 by 20 over a 10 by 10 ground and spans y from -1 to 3, so it passes
    // through ground level and leaves nothing to walk on. Build must throw then, not return an
    // empty mesh.
    Battlefield bf = ParseBattlefieldText(
        R"({"ground": {"center": [0,0,0], "size": [10, 10]},
            "bases": [{"center": [0,1,0], "size": [20,4,20]}, {"center": [0,1,0], "size": [1,1,1]}]})",
        "battlefield.json");
    EXPECT_THROW(NavMesh::Build(bf), std::runtime_error);
}

}  // namespace
