/*
 * Builds small headless scenes by hand, lets FrameBuilder turn them into a Frame, and checks the
 * batches, poses, colours, cues, glows, camera and bars it holds. The fixture shares one scene,
 * mesh library, builder and frame per test, and its helpers look batches up by mesh name. The
 * builder carries knowledge from one build to the next, such as which objects have already
 * sounded, so several tests depend on how many builds came before a check. The scene has to be
 * stepped for time to pass: the fixture's Build does that and passes no adapter, while tests that
 * need an adapter step the scene themselves and call the builder directly.
 */
#include <gtest/gtest.h>

#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/CrowdRenderer.h"
#include "platform/GameObject.h"
#include "platform/Renderer.h"
#include "TestLooks.h"
#include "render/FrameBuilder.h"

namespace Tarnwick::Render {
namespace {

using namespace Platform;

// A headless scene with a helper to add drawn objects, and the frame it gives.
class FrameBuilderTest : public ::testing::Test {
protected:
    Scene scene{"frame", 7};
    MeshLibrary library{TestLooks()};
    // Takes the library in its constructor, so it must stay declared after it: members are
    // initialised in declaration order.
    FrameBuilder builder{library};
    // Refilled by every build, so a value to be compared across builds has to be copied out first.
    Frame frame;

    // The position is local, so under a parent it is an offset from that parent. The object is
    // also named after its mesh.
    GameObject* Body(const std::string& mesh, Vec3 at = {}, Transform* parent = nullptr) {
        GameObject* o = scene.CreateGameObject(mesh, parent);
        o->transform().localPosition = at;
        o->AddComponent<SkinnedMeshRenderer>()->sharedMesh = mesh;
        return o;
    }
    // Null when nothing in the frame uses the mesh, which some tests check for directly.
    const Batch* BatchOf(const std::string& mesh) { return frame.Find(library.Find(mesh)); }
    std::size_t Count(const std::string& mesh) {
        const Batch* b = BatchOf(mesh);
        return b ? b->instances.size() : 0;
    }
    // The pose travels to the renderer as a number in the first pose element and is turned back
    // into the enum here. The mesh must have a batch; an index past its instances throws from
    // at().
    Pose PoseOf(const std::string& mesh, std::size_t i = 0) {
        return static_cast<Pose>(static_cast<int>(BatchOf(mesh)->instances.at(i).pose[0]));
    }
    // One call is one frame of 0.02 s, so tests measure time by counting calls: ten of them make
    // 0.2 s.
    void Build() {
        scene.Step(0.02f);
        builder.Build(scene, nullptr, frame);
    }
};

// Stands in for the game's side of the scene with fixed answers. It appends its bar without
// emptying the list, so clearing is left to the builder.
class BarsAdapter : public SceneAdapter {
public:
    void CollectHealthBars(Scene&, std::vector<HealthBar>& out) override {
        HealthBar b;
        b.worldPosition = {0, 3, 0};
        b.fraction = 0.5f;
        out.push_back(b);
    }
    Environment GetEnvironment(Scene&) override {
        Environment e;
        e.skyVariant = 1;
        return e;
    }
};

TEST_F(FrameBuilderTest, OneBatchPerMeshNameWithEveryActiveEnabledRenderer) {
    Body("elfs_elfswordsman", {1, 0, 0});
    Body("elfs_elfswordsman", {2, 0, 0});
    Body("goblins_goblinraider", {3, 0, 0});
    // The excluded bodies reuse the elf mesh, so wrongly drawing one would raise the elf count
    // above 2.
    Body("elfs_elfswordsman", {4, 0, 0})->SetActive(false);
    Body("elfs_elfswordsman", {5, 0, 0})->GetComponent<MeshRenderer>()->SetEnabled(false);
    GameObject* parent = scene.CreateGameObject("hidden parent");
    Body("elfs_elfswordsman", {6, 0, 0}, &parent->transform());
    // The child's own flag stays on; it must drop out because its parent is inactive.
    parent->SetActive(false);
    // With no mesh name set, this renderer must add neither a third batch nor a fourth object.
    scene.CreateGameObject("no mesh")->AddComponent<MeshRenderer>();
    Build();
    EXPECT_EQ(frame.batches.size(), 2u);
    EXPECT_EQ(Count("elfs_elfswordsman"), 2u);
    EXPECT_EQ(Count("goblins_goblinraider"), 1u);
    EXPECT_EQ(frame.objects, 3);
}

TEST_F(FrameBuilderTest, InstancesCarryWorldPlacementOfChildren) {
    GameObject* unit = Body("kingdoms_knight", {10, 0, 5});
    unit->transform().localRotation = Quat::Euler(0, 90, 0);
    GameObject* hand = scene.CreateGameObject("rightHand", &unit->transform());
    hand->transform().localPosition = {0, 1, 1};
    GameObject* sword = scene.CreateGameObject("sword", &hand->transform());
    sword->AddComponent<MeshRenderer>()->sharedMesh = "kingdoms_sword";
    Build();
    // Elements 12 to 14 of the matrix are the translation. The sword has no offset of its own, so
    // it sits at the hand: the hand's (0,1,1) turns into (1,1,0), and added to the unit's (10,0,5)
    // gives (11,1,5).
    const InstanceData& d = BatchOf("kingdoms_sword")->instances.at(0);
    // Local forward (0,0,1) of the hand turned 90 degrees about y points along +x.
    EXPECT_NEAR(d.model[12], 11.0f, 1e-4f);
    EXPECT_NEAR(d.model[13], 1.0f, 1e-4f);
    EXPECT_NEAR(d.model[14], 5.0f, 1e-4f);
}

TEST_F(FrameBuilderTest, TeamColourComesFromTheHighlightOfTheBodyAndReachesItsWeapons) {
    GameObject* unit = Body("undeads_skeleton");
    auto* h = unit->AddComponent<HighlightEffect>();
    h->seeThroughTintColor = {1.0f, 0.25f, 0.2f, 1};
    GameObject* shield = scene.CreateGameObject("shield", &unit->transform());
    shield->AddComponent<MeshRenderer>()->sharedMesh = "undeads_shield";
    GameObject* plain = Body("undeads_skeleton", {5, 0, 0});
    plain->GetComponent<MeshRenderer>()->color = {0.5f, 0.5f, 0.5f, 1};
    Build();
    // Instances are expected in creation order: 0 is the highlighted body, 1 the plain one.
    const Batch* b = BatchOf("undeads_skeleton");
    ASSERT_EQ(b->instances.size(), 2u);
    EXPECT_FLOAT_EQ(b->instances[0].color[0], 1.0f);
    EXPECT_FLOAT_EQ(b->instances[0].color[1], 0.25f);
    EXPECT_FLOAT_EQ(b->instances[1].color[0], 0.5f) << "without a highlight the renderer's colour is used";
    // The shield has no highlight of its own; the expected green value is that of the body it
    // hangs under.
    EXPECT_FLOAT_EQ(BatchOf("undeads_shield")->instances[0].color[1], 0.25f);
}

// Several attack state names share one pose, and an empty name falls back to Idle.
TEST(PoseNames, AnimatorAndCrowdStateNamesMapToPoses) {
    struct Case {
        const char* name;
        Pose pose;
    } cases[] = {{"Idle", Pose::Idle}, {"Run", Pose::Run},         {"Attack_OneHand", Pose::Attack},
                 {"Attack_Stab", Pose::Attack}, {"Bow_Load", Pose::Attack}, {"Bow_Shoot", Pose::Attack},
                 {"Dead", Pose::Dead}, {"", Pose::Idle}};
    for (const Case& c : cases) EXPECT_EQ(PoseFromName(c.name), c.pose) << c.name;
}

TEST_F(FrameBuilderTest, PoseFollowsTheAnimatorState) {
    AnimationSystem::Ensure(scene);
    AnimationLibrary lib = AnimationLibrary::Load(AnimationLibrary::DefaultPath());
    // The first controller is indexed below, so an empty library has to stop the test here.
    ASSERT_FALSE(lib.controllers().empty());
    GameObject* runner = Body("elfs_elfranger");
    auto* a = runner->AddComponent<Animator>();
    a->SetController(lib.controllers()[0]);
    GameObject* fallen = Body("elfs_elfranger", {3, 0, 0});
    auto* b = fallen->AddComponent<Animator>();
    b->SetController(lib.controllers()[0]);
    scene.Step(0.02f);
    // Play reports whether it worked; asserting it keeps a missing state from showing up later as
    // a wrong pose.
    ASSERT_TRUE(a->Play("Run"));
    ASSERT_TRUE(b->Play("Dead"));
    Build();
    // Neither body changes position, so Run here comes from the animator state and not from
    // movement.
    EXPECT_EQ(PoseOf("elfs_elfranger", 0), Pose::Run);
    EXPECT_EQ(PoseOf("elfs_elfranger", 1), Pose::Dead);
}

TEST_F(FrameBuilderTest, BodiesWithoutAnimationRunWhileTheyMove) {
    GameObject* walker = Body("goblins_goblinbrute");
    Body("goblins_goblinbrute", {5, 0, 0});
    // Gives the builder a first position for both bodies; a body seen for the first time has not
    // moved yet and must be Idle.
    Build();
    EXPECT_EQ(PoseOf("goblins_goblinbrute", 0), Pose::Idle);
    for (int i = 0; i < 5; ++i) {
        walker->transform().localPosition.z += 0.1f;  // 5 m/s at 0.02 s frames
        Build();
    }
    EXPECT_EQ(PoseOf("goblins_goblinbrute", 0), Pose::Run);
    // The second body stood still through the same frames, which shows that movement is judged per
    // body.
    EXPECT_EQ(PoseOf("goblins_goblinbrute", 1), Pose::Idle);
}

TEST_F(FrameBuilderTest, CrowdInstancesWithoutRendererAreDrawnByPrototypeWithTheirClip) {
    CrowdRenderer& crowd = CrowdRenderer::Ensure(scene);
    auto clips = std::make_shared<CrowdClipSet>();
    clips->name = "footman clips";
    // The order matters: StartAnimation below picks clips by index, 0 for Idle, 1 for Run and 2
    // for the attack.
    clips->clips = {{"Idle", 1, true, {}}, {"Run", 0.8f, true, {}}, {"Attack_OneHand", 1, false, {}}};
    int proto = crowd.AddPrototype({"kingdoms_footman", nullptr, clips, true});
    std::vector<CrowdInstance*> bodies;
    for (int i = 0; i < 3; ++i) {
        GameObject* o = scene.CreateGameObject("crowd body");
        o->SetActive(false);  // the prototype is set before the body joins
        o->transform().localPosition = {static_cast<float>(i), 0, 0};
        auto* ci = o->AddComponent<CrowdInstance>();
        ci->prototypeIndex = proto;
        o->SetActive(true);
        bodies.push_back(ci);
    }
    // A crowd body that has its own renderer is drawn once, through the renderer.
    GameObject* drawn = Body("kingdoms_footman", {9, 0, 0});
    // Inactive while the component is added, for the same reason as the bodies in the loop.
    drawn->SetActive(false);
    drawn->AddComponent<CrowdInstance>()->prototypeIndex = proto;
    drawn->SetActive(true);
    scene.Step(0.02f);
    // The first body is given no clip and is expected to show Idle.
    ASSERT_TRUE(crowd.StartAnimation(bodies[1]->id(), 1));
    ASSERT_TRUE(crowd.StartAnimation(bodies[2]->id(), 2));
    Build();
    // Three crowd bodies plus the one with a renderer; drawing the latter twice would give 5.
    ASSERT_EQ(Count("kingdoms_footman"), 4u);
    // Index 0 is the body with its own renderer, although it was created last: crowd instances
    // follow the renderers, in creation order.
    EXPECT_EQ(PoseOf("kingdoms_footman", 1), Pose::Idle);
    EXPECT_EQ(PoseOf("kingdoms_footman", 2), Pose::Run);
    EXPECT_EQ(PoseOf("kingdoms_footman", 3), Pose::Attack);
}

TEST_F(FrameBuilderTest, SoundCuesForObjectsThatAppearAfterTheFirstFrame) {
    Body("elfs_elfarcher");
    Build();
    EXPECT_TRUE(frame.cues.empty()) << "the opening scene makes no sound";
    GameObject* arrow = scene.CreateGameObject("arrow");
    arrow->AddComponent<MeshRenderer>()->sharedMesh = "elfs_arrow";
    scene.CreateGameObject("blood")->AddComponent<MeshRenderer>()->sharedMesh = "blood_red";
    Body("elfs_elfarcher", {2, 0, 0});
    Build();
    // Sorted by enum value in a copy, so the check does not depend on the order in which the
    // builder met the objects.
    std::vector<SoundCue> cues = frame.cues;
    std::sort(cues.begin(), cues.end());
    EXPECT_EQ(cues, (std::vector<SoundCue>{SoundCue::Shot, SoundCue::Hit, SoundCue::Spawn}));
    EXPECT_EQ(frame.glows.size(), 1u) << "the arrow glows";
    Build();
    EXPECT_TRUE(frame.cues.empty()) << "each object sounds once";
    scene.Destroy(arrow);
    // Lets the builder see a frame without the arrow before a new one with the same mesh appears,
    // which must sound again.
    Build();
    GameObject* again = scene.CreateGameObject("arrow 2");
    again->AddComponent<MeshRenderer>()->sharedMesh = "elfs_arrow";
    Build();
    EXPECT_EQ(frame.cues, (std::vector<SoundCue>{SoundCue::Shot}));
}

// Element 0 of the matrix serves as the burst's size, since the object is not rotated.
TEST_F(FrameBuilderTest, BloodBurstGrowsThenShrinks) {
    GameObject* blood = scene.CreateGameObject("blood");
    blood->AddComponent<MeshRenderer>()->sharedMesh = "blood_red";
    Build();
    float first = BatchOf("blood_red")->instances[0].model[0];
    for (int i = 0; i < 10; ++i) Build();  // 0.2 s
    float grown = BatchOf("blood_red")->instances[0].model[0];
    // By now 1 + 10 + 40 = 51 frames have passed, so the burst is 1.02 s old. It must still have
    // an instance at that age, as the next line reads it.
    for (int i = 0; i < 40; ++i) Build();  // 1.0 s
    float late = BatchOf("blood_red")->instances[0].model[0];
    EXPECT_GT(grown, first);
    EXPECT_LT(late, grown);
}

TEST_F(FrameBuilderTest, CameraIsTheEnabledOneOfHighestDepth) {
    Build();
    // With no camera in the scene the frame still has one, marked as not coming from the scene.
    EXPECT_FALSE(frame.camera.fromScene);
    GameObject* low = scene.CreateGameObject("low");
    low->AddComponent<Camera>()->depth = 0;
    low->transform().localPosition = {1, 2, 3};
    GameObject* high = scene.CreateGameObject("high");
    auto* hc = high->AddComponent<Camera>();
    hc->depth = 5;
    hc->fieldOfView = 45;
    high->transform().localPosition = {4, 5, 6};
    GameObject* off = scene.CreateGameObject("inactive");
    off->AddComponent<Camera>()->depth = 9;
    // Has the highest depth of the three, so it would win if inactive objects were considered.
    off->SetActive(false);
    Build();
    EXPECT_TRUE(frame.camera.fromScene);
    EXPECT_EQ(frame.camera.position, (Vec3{4, 5, 6}));
    EXPECT_EQ(frame.camera.fieldOfView, 45.0f);
    // Disabling the component alone is enough to hand the screen to the next camera by depth.
    hc->SetEnabled(false);
    Build();
    EXPECT_EQ(frame.camera.position, (Vec3{1, 2, 3}));
}

// The menu showcase: a camera drawing into a texture far below the field.
TEST_F(FrameBuilderTest, ATextureCameraSeesOnlyWhatIsWithinItsFarPlaneAndTheScreenNeverUsesIt) {
    Battlefield bf = LoadBattlefield(DefaultBattlefieldPath());
    builder.SetBattlefield(&bf);
    BarsAdapter adapter;
    GameObject* screen = scene.CreateGameObject("CameraMenu");
    screen->AddComponent<Camera>()->depth = 0;
    screen->transform().localPosition = {0, 6, -30};
    GameObject* showcase = scene.CreateGameObject("CameraRenderObject");
    auto* picture = showcase->AddComponent<Camera>();
    picture->depth = 10;
    // The showcase unit is about 4.7 from this camera (1.2 down, 4.5 ahead), well inside 20, while
    // the body on the field is almost 499 above it.
    picture->farClipPlane = 20;
    picture->targetTexture = {"showcase", 320, 412};
    showcase->transform().localPosition = {0, -498.8f, -4.5f};
    Body("elfs_elfarcher", {0, -500, 0});   // the showcase unit
    Body("goblins_goblinguard", {0, 0, 0}); // a body on the field
    scene.Step(0.02f);

    builder.Build(scene, &adapter, frame);
    EXPECT_EQ(frame.camera.position, (Vec3{0, 6, -30})) << "a texture camera is not the screen's, whatever its depth";
    EXPECT_TRUE(frame.sky);
    EXPECT_NE(BatchOf("ground"), nullptr);

    // A separate builder for the picture, sharing the mesh library, so that what it remembers
    // between builds stays apart from the screen's.
    FrameBuilder view{library};
    view.SetBattlefield(&bf);
    // Refills the frame that just held the screen's view, so the checks below also show that the
    // earlier ground, sky and bar are gone.
    view.BuildView(scene, *picture, &adapter, frame);
    EXPECT_EQ(frame.camera.position, showcase->transform().position());
    EXPECT_FALSE(frame.sky);
    EXPECT_EQ(Count("elfs_elfarcher"), 1u);
    EXPECT_EQ(Count("goblins_goblinguard"), 0u) << "beyond the far plane";
    EXPECT_EQ(BatchOf("ground"), nullptr) << "the field is not part of the picture";
    EXPECT_TRUE(frame.bars.empty());
    EXPECT_EQ(frame.environment.skyVariant, 1) << "the picture keeps the scene's light";
}

TEST_F(FrameBuilderTest, GlowsAndSoundCuesCanBeLeftOut) {
    // Uses up the silent opening build, so the empty cue list further down is due to the switch
    // and not to the first frame.
    Build();
    GameObject* arrow = Body("elfs_arrow", {0, 1, 0});
    arrow->GetComponent<SkinnedMeshRenderer>()->color = Color{1, 0.5f, 0, 1};
    builder.glows = false;
    builder.cues = false;
    Build();
    EXPECT_EQ(Count("elfs_arrow"), 1u);
    EXPECT_TRUE(frame.glows.empty());
    EXPECT_TRUE(frame.cues.empty());
    builder.glows = true;
    Body("elfs_arrow", {0, 2, 0});
    builder.cues = true;
    Body("elfs_arrow", {0, 3, 0});
    // Glows are gathered anew each build, so the first arrow counts too, making 3. For cues the
    // two new arrows are enough, and the test leaves open whether the first one sounds late.
    Build();
    EXPECT_EQ(frame.glows.size(), 3u);
    EXPECT_FALSE(frame.cues.empty());
}

TEST_F(FrameBuilderTest, DistantBodiesUseTheFarDetailModelOfTheirPrototype) {
    GameObject* cam = scene.CreateGameObject("camera");
    cam->AddComponent<Camera>();
    Body("elfs_elfarcher", {0, 0, 10});
    Body("elfs_elfarcher", {0, 0, 80});
    GameObject* tower = scene.CreateGameObject("tower");
    tower->transform().localPosition = {0, 0, 90};
    tower->AddComponent<MeshRenderer>()->sharedMesh = "elfs_hall_1";
    // Lies between the two archers at 10 and 80 from the camera. The hall at 90 is beyond it as
    // well but must keep its model.
    builder.farDetailDistance = 45;
    Build();
    int nearModel = library.Find("elfs_elfarcher");
    int farModel = library.FarDetail(nearModel);
    // FarDetail returns the model it was given when there is no simpler one; the counts below only
    // mean something if the two differ.
    ASSERT_NE(farModel, nearModel);
    EXPECT_EQ(library.model(farModel).kind, ModelKind::Unit);
    EXPECT_LT(library.model(farModel).mesh.vertices.size(), library.model(nearModel).mesh.vertices.size() / 2);
    ASSERT_NE(frame.Find(nearModel), nullptr);
    // The far model has its own batch, which the lookup by mesh name does not reach, so it is
    // found by model index.
    ASSERT_NE(frame.Find(farModel), nullptr);
    EXPECT_EQ(frame.Find(nearModel)->instances.size(), 1u);
    EXPECT_EQ(frame.Find(farModel)->instances.size(), 1u);
    EXPECT_EQ(library.FarDetail(library.Find("elfs_hall_1")), library.Find("elfs_hall_1")) << "only bodies have far detail";
    EXPECT_EQ(Count("elfs_hall_1"), 1u);
}

TEST_F(FrameBuilderTest, BattlefieldGivesGroundAndObstacles) {
    Battlefield bf = LoadBattlefield(DefaultBattlefieldPath());
    builder.SetBattlefield(&bf);
    Build();
    const Batch* ground = BatchOf("ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_FLOAT_EQ(ground->instances[0].model[0], bf.groundSize.x);
    // Ground size is two-dimensional: its y becomes the scale along world z, matrix element 10.
    EXPECT_FLOAT_EQ(ground->instances[0].model[10], bf.groundSize.y);
    // Obstacles may be spread over several meshes and so several batches; they are summed by model
    // kind and compared with the battlefield's list.
    std::size_t obstacles = 0;
    for (const Batch& b : frame.batches)
        if (library.model(b.model).kind == ModelKind::Obstacle) obstacles += b.instances.size();
    EXPECT_EQ(obstacles, bf.obstacles.size());
}

TEST_F(FrameBuilderTest, AdapterSuppliesBarsAndEnvironment) {
    BarsAdapter adapter;
    scene.Step(0.02f);
    builder.Build(scene, &adapter, frame);
    ASSERT_EQ(frame.bars.size(), 1u);
    EXPECT_EQ(frame.bars[0].fraction, 0.5f);
    EXPECT_EQ(frame.environment.skyVariant, 1);
    // The adapter appends a bar again on this build, so a list that was not emptied would now hold
    // 2.
    builder.Build(scene, &adapter, frame);
    EXPECT_EQ(frame.bars.size(), 1u) << "bars are collected afresh each frame";
}

}  // namespace
}  // namespace Tarnwick::Render
