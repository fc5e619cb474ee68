/*
 * Checks the geometry and metadata of models built from looks, and the index-based library that
 * caches them. Most tests pass a mesh name and a look, or null for no look, to BuildModel and then
 * examine the returned ModelDesc: bounds, vertex counts, colours and glow. Shared looks come from
 * TestLooks, while tests of a single property make their own look and compare it with a plain one.
 * The library tests then show that the order of AddLooks and Find matters.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>

#include "TestLooks.h"
#include "render/Meshes.h"

namespace Tarnwick::Render {
namespace {

using Platform::Vec3;

// Returns a pointer into the caller's vector, valid only while that vector lives and does not
// grow. Null is a normal result: Build passes it on to mean "no look".
const ModelLook* Find(const std::vector<ModelLook>& looks, const std::string& mesh) {
    for (const ModelLook& l : looks)
        if (l.mesh == mesh) return &l;
    return nullptr;
}

ModelDesc Build(const std::string& mesh, bool farDetail = false) {
    // Static, so the looks are made once and the pointer from Find stays valid throughout
    // BuildModel.
    static const std::vector<ModelLook> looks = TestLooks();
    return BuildModel(mesh, Find(looks, mesh), farDetail);
}

struct NameCase {
    // Also becomes the test's name suffix, so it must stay unique after the suite's name generator
    // has replaced its punctuation.
    const char* name;
    ModelKind kind;
    const char* variant;
    int level;
};

class ModelNames : public ::testing::TestWithParam<NameCase> {};

// The look decides the model; without one only the window's own names mean something.
TEST_P(ModelNames, LookOrOwnNameGivesKindAndVariant) {
    const NameCase& c = GetParam();
    ModelDesc d = Build(c.name);
    EXPECT_EQ(d.kind, c.kind) << ModelKindName(d.kind);
    EXPECT_EQ(d.variant, c.variant);
    EXPECT_EQ(d.level, c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, ModelNames,
    ::testing::Values(NameCase{"elfs_hall_1", ModelKind::Building, "tower", 1},
                      NameCase{"kingdoms_knight", ModelKind::Unit, "humanoid", 0},
                      NameCase{"goblins_wolfrider", ModelKind::Unit, "humanoid", 0},
                      NameCase{"undeads_shield", ModelKind::Weapon, "shield", 0},
                      NameCase{"kingdoms_sword", ModelKind::Weapon, "blade", 0},
                      NameCase{"elfs_arrow", ModelKind::Shell, "arrow", 0},
                      NameCase{"elfs_fire_bolt", ModelKind::Shell, "bolt", 0},
                      NameCase{"blood_red", ModelKind::Blood, "blood", 0},
                      NameCase{"terrain_elfs", ModelKind::Terrain, "terrain", 0},
                      NameCase{"cloud", ModelKind::Cloud, "", 0},
                      NameCase{"obstacle:Rock_Center", ModelKind::Obstacle, "rock_center", 0},
                      NameCase{"ground", ModelKind::Ground, "", 0},
                      NameCase{"turret", ModelKind::Prop, "turret", 0},
                      // A name is only a name: no look, no unit.
                      NameCase{"goblins_goblinslinger", ModelKind::Prop, "", 0},
                      NameCase{"mystery", ModelKind::Prop, "", 0}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        // gtest accepts only letters, digits and underscores here, so "obstacle:Rock_Center"
        // becomes "obstacle_Rock_Center".
        std::string n = info.param.name;
        // The cast matters because isalnum is undefined for negative char values.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Every model must be drawable: whole triangles, indices in range, unit normals.
TEST(ModelGeometry, EveryModelIsAWellFormedTriangleList) {
    std::vector<ModelLook> looks = TestLooks();
    for (const char* model : {"tower", "keep", "hut", "crypt", "block"})
        looks.push_back(BuildingLook(std::string("hall_") + model, model, 2, {14, 10, 14}));
    // Holds addresses of elements in looks, so it is filled only after the last push_back; a later
    // one could reallocate the vector and leave the pointers dangling.
    std::vector<std::pair<std::string, const ModelLook*>> models;
    for (const ModelLook& l : looks) models.emplace_back(l.mesh, &l);
    for (const char* own : {"turret", "cloud", "ground", "obstacle:Wall_West", "obstacle:Ruin_East"})
        models.emplace_back(own, nullptr);
    for (const auto& [name, look] : models)
        for (bool farDetail : {false, true}) {
            SCOPED_TRACE(name + (farDetail ? " far" : ""));
            ModelDesc d = BuildModel(name, look, farDetail);
            // An empty mesh would pass the per-vertex checks below without testing anything.
            ASSERT_FALSE(d.mesh.vertices.empty());
            ASSERT_EQ(d.mesh.indices.size() % 3, 0u);
            for (std::uint32_t i : d.mesh.indices) ASSERT_LT(i, d.mesh.vertices.size());
            for (const Vertex& v : d.mesh.vertices) {
                float len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
                ASSERT_NEAR(len, 1.0f, 1e-3f);
            }
        }
}

TEST(ModelGeometry, BuildingsFollowTheirSizeAndDifferByShape) {
    std::set<std::size_t> vertexCounts;
    for (const char* model : {"tower", "keep", "hut", "crypt"}) {
        for (int level = 1; level <= 3; ++level) {
            // Level 1 gives 12 x 8 x 12 and level 3 gives 16 x 12 x 16.
            const Vec3 size{10.0f + 2 * level, 6.0f + 2 * level, 10.0f + 2 * level};
            ModelLook look = BuildingLook("hall", model, level, size);
            SCOPED_TRACE(std::string(model) + " " + std::to_string(level));
            ModelDesc d = BuildModel("hall", &look);
            Vec3 extent = d.mesh.boundsMax - d.mesh.boundsMin;
            // The limits scale with the requested size: at level 1 the width must lie between 9
            // and 13.2 and the height between 7.2 and 13.6, so a shape may rise well above its
            // nominal height but hardly spread past its width.
            EXPECT_GT(extent.x, 0.75f * size.x);
            EXPECT_LT(extent.x, 1.1f * size.x);
            EXPECT_GE(d.mesh.boundsMin.y, -0.01f) << "buildings stand on the ground";
            EXPECT_GT(extent.y, 0.9f * size.y);
            EXPECT_LT(extent.y, 1.7f * size.y);
            // Shapes are compared at one level only, because counts from other levels could hide
            // two shapes that share a mesh. A duplicate count leaves the set smaller than four.
            if (level == 1) vertexCounts.insert(d.mesh.vertices.size());
        }
    }
    EXPECT_EQ(vertexCounts.size(), 4u) << "each shape is its own building";
}

TEST(ModelGeometry, HumanoidsHaveMovableLimbsAndTeamColouredParts) {
    ModelDesc d = Build("kingdoms_footman");
    std::set<int> parts;
    bool tinted = false;
    for (const Vertex& v : d.mesh.vertices) {
        parts.insert(static_cast<int>(v.part));
        // One fully tinted vertex is enough; 0.99 leaves room for float rounding.
        tinted = tinted || v.tint > 0.99f;
    }
    for (Part p : {Part::Body, Part::Head, Part::LeftArm, Part::RightArm, Part::LeftLeg, Part::RightLeg})
        EXPECT_TRUE(parts.count(static_cast<int>(p))) << static_cast<int>(p);
    EXPECT_TRUE(tinted) << "some part must take the team colour";
    EXPECT_NEAR(d.mesh.boundsMin.y, 0.0f, 0.05f);
    // Allows a total height from 1.70 to 2.00.
    EXPECT_NEAR(d.mesh.boundsMax.y, 1.85f, 0.15f);
}

// Each part of a body's look adds to the plain body; the look's colour is its skin.
TEST(ModelGeometry, BodyPartsAndSkinComeFromTheLook) {
    const ModelLook plain = BodyLook("b");
    const std::size_t base = BuildModel("b", &plain).mesh.vertices.size();
    for (const char* part : {"hood", "helmet", "pauldrons", "cape", "mount", "ears", "jaw"}) {
        // The comparison is strict because a part name that BuildModel ignored would give the same
        // vertex count as the plain body.
        ModelLook look = BodyLook("b", {part});
        EXPECT_GT(BuildModel("b", &look).mesh.vertices.size(), base) << part;
    }
    ModelLook mounted = BodyLook("b", {"mount"});
    EXPECT_GT(BuildModel("b", &mounted).mesh.boundsMax.y, BuildModel("b", &plain).mesh.boundsMax.y + 0.5f)
        << "a rider sits on its mount";
    ModelLook wide = BodyLook("b", {}, 0.62f);
    EXPECT_GT(BuildModel("b", &wide).mesh.boundsMax.x, BuildModel("b", &plain).mesh.boundsMax.x);
    ModelLook green = BodyLook("b");
    green.hasColor = true;
    green.color = {0.42f, 0.68f, 0.28f, 1};
    for (bool farDetail : {false, true}) {
        bool skin = false;
        // Exact float comparison is deliberate: the skin colour must reach the vertices unchanged,
        // in the far mesh as well as the near one.
        for (const Vertex& v : BuildModel("b", &green, farDetail).mesh.vertices)
            skin = skin || (v.color[0] == 0.42f && v.color[1] == 0.68f && v.color[2] == 0.28f);
        EXPECT_TRUE(skin) << farDetail;
    }
}

TEST(ModelGeometry, WeaponsTakeLengthColourAndGlowFromTheLook) {
    ModelLook sword = Look("s", ModelKind::Weapon, "blade");
    ModelLook great = sword;
    great.length = 1.3f;
    great.glowRadius = 0.6f;
    great.glowColor = {0.5f, 0.7f, 1, 1};
    // The tip should rise by the added length. The 0.5 fits a default blade of 0.8 against 1.3, so
    // a new default needs a new number here.
    EXPECT_NEAR(BuildModel("s", &great).mesh.boundsMax.y - BuildModel("s", &sword).mesh.boundsMax.y, 0.5f, 1e-4f);
    EXPECT_EQ(BuildModel("s", &sword).glowRadius, 0.0f);
    EXPECT_EQ(BuildModel("s", &great).glowRadius, 0.6f);
    EXPECT_EQ(BuildModel("s", &great).glowColor, great.glowColor);
    ModelLook bow = Look("b", ModelKind::Weapon, "bow"), longbow = bow;
    longbow.length = 1.5f;
    EXPECT_GT(BuildModel("b", &longbow).mesh.boundsMax.y, BuildModel("b", &bow).mesh.boundsMax.y);
}

TEST(ModelGeometry, ProjectilesGlowInProportionToTheirSize) {
    ModelDesc arrow = Build("elfs_arrow");
    ModelDesc fire = Build("elfs_fire_bolt");
    // The expected radii are 0.5 for the arrow and 2.2 for the fire bolt; they depend on the
    // entries in TestLooks and must change with them.
    EXPECT_FLOAT_EQ(arrow.glowRadius, 0.25f * 2);
    EXPECT_FLOAT_EQ(fire.glowRadius, 0.55f * 4);
}

TEST(MeshLibraryTest, BuildsEachNameOnceAndKeepsIndices) {
    MeshLibrary lib{TestLooks()};
    int a = lib.Find("elfs_hall_1");
    int b = lib.Find("cloud");
    EXPECT_EQ(lib.Find("elfs_hall_1"), a);
    EXPECT_NE(a, b);
    // Three lookups of two names leave two models, so the repeated Find built nothing.
    EXPECT_EQ(lib.modelCount(), 2);
    EXPECT_EQ(lib.model(b).kind, ModelKind::Cloud);
    EXPECT_EQ(lib.model(a).kind, ModelKind::Building);
}

TEST(MeshLibraryTest, ALookComesBeforeTheFirstUseAndStaysAfterIt) {
    MeshLibrary lib;
    // With no looks added yet, the name falls back to a Prop, and this first Find fixes that
    // result.
    const int box = lib.Find("elfs_hall_1");
    EXPECT_EQ(lib.model(box).kind, ModelKind::Prop);
    lib.AddLooks(TestLooks());
    EXPECT_EQ(lib.model(lib.Find("elfs_hall_1")).kind, ModelKind::Prop) << "a built model keeps its look";
    // This name was not looked up before AddLooks, so its look still takes effect.
    EXPECT_EQ(lib.model(lib.Find("elfs_elfarcher")).kind, ModelKind::Unit);
}

}  // namespace
}  // namespace Tarnwick::Render
