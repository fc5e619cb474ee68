#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>

#include "platform/DataDir.h"
#include "render/Meshes.h"

namespace Tarnwick::Render {
namespace {

using Platform::Vec3;

const MeshSizes& CatalogueSizes() {
    static const MeshSizes sizes = MeshSizes::FromCatalogueFile(Platform::DataDir() + "/catalogue.json");
    return sizes;
}

struct NameCase {
    const char* name;
    ModelKind kind;
    const char* race;
    const char* variant;
    int level;
};

class ModelNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ModelNames, PatternGivesKindRaceAndVariant) {
    const NameCase& c = GetParam();
    ModelDesc d = BuildModel(c.name, CatalogueSizes());
    EXPECT_EQ(d.kind, c.kind) << ModelKindName(d.kind);
    EXPECT_EQ(d.race, c.race);
    EXPECT_EQ(d.variant, c.variant);
    EXPECT_EQ(d.level, c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, ModelNames,
    ::testing::Values(NameCase{"elfs_hall_1", ModelKind::Building, "elfs", "hall", 1},
                      NameCase{"undeads_hall_3", ModelKind::Building, "undeads", "hall", 3},
                      NameCase{"kingdoms_knight", ModelKind::Unit, "kingdoms", "knight", 0},
                      NameCase{"goblins_wolfrider", ModelKind::Unit, "goblins", "wolfrider", 0},
                      NameCase{"elfs_elfarcher", ModelKind::Unit, "elfs", "elfarcher", 0},
                      NameCase{"undeads_shield", ModelKind::Weapon, "undeads", "shield", 0},
                      NameCase{"kingdoms_greatsword", ModelKind::Weapon, "kingdoms", "greatsword", 0},
                      NameCase{"elfs_arrow", ModelKind::Shell, "elfs", "arrow", 0},
                      NameCase{"goblins_fire_bolt", ModelKind::Shell, "goblins", "bolt", 0},
                      NameCase{"blood_green", ModelKind::Blood, "", "", 0},
                      NameCase{"terrain_kingdoms", ModelKind::Terrain, "", "", 0},
                      NameCase{"cloud", ModelKind::Cloud, "", "", 0},
                      NameCase{"obstacle:Rock_Center", ModelKind::Obstacle, "", "rock_center", 0},
                      NameCase{"ground", ModelKind::Ground, "", "", 0},
                      NameCase{"turret", ModelKind::Prop, "", "turret", 0},
                      NameCase{"mystery", ModelKind::Prop, "", "", 0}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Every model must be drawable: whole triangles, indices in range, unit normals.
TEST(ModelGeometry, EveryCatalogueMeshIsAWellFormedTriangleList) {
    for (const char* name : {"elfs_hall_1", "kingdoms_hall_2", "goblins_hall_3", "undeads_hall_1", "turret",
                             "elfs_elfswordsman", "goblins_wolfrider", "kingdoms_knight", "undeads_abomination",
                             "elfs_sword", "elfs_bow", "elfs_longbow", "elfs_spear", "elfs_shield", "elfs_runeblade",
                             "elfs_arrow", "elfs_bolt", "blood_red", "cloud", "terrain_elfs", "ground",
                             "obstacle:Wall_West", "obstacle:Ruin_East"}) {
        SCOPED_TRACE(name);
        ModelDesc d = BuildModel(name, CatalogueSizes());
        ASSERT_FALSE(d.mesh.vertices.empty());
        ASSERT_EQ(d.mesh.indices.size() % 3, 0u);
        for (std::uint32_t i : d.mesh.indices) ASSERT_LT(i, d.mesh.vertices.size());
        for (const Vertex& v : d.mesh.vertices) {
            float len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
            ASSERT_NEAR(len, 1.0f, 1e-3f);
        }
    }
}

TEST(ModelGeometry, BuildingsFollowTheirCatalogueSizeAndDifferByRace) {
    std::set<std::size_t> vertexCounts;
    for (const char* race : {"elfs", "kingdoms", "goblins", "undeads"}) {
        for (int level = 1; level <= 3; ++level) {
            std::string name = std::string(race) + "_hall_" + std::to_string(level);
            SCOPED_TRACE(name);
            auto it = CatalogueSizes().byName.find(name);
            ASSERT_NE(it, CatalogueSizes().byName.end()) << "the catalogue gives every hall a size";
            Vec3 size = it->second;
            ModelDesc d = BuildModel(name, CatalogueSizes());
            Vec3 extent = d.mesh.boundsMax - d.mesh.boundsMin;
            EXPECT_GT(extent.x, 0.75f * size.x);
            EXPECT_LT(extent.x, 1.1f * size.x);
            EXPECT_GE(d.mesh.boundsMin.y, -0.01f) << "buildings stand on the ground";
            EXPECT_GT(extent.y, 0.9f * size.y);
            EXPECT_LT(extent.y, 1.7f * size.y);
            if (level == 1) vertexCounts.insert(d.mesh.vertices.size());
        }
    }
    EXPECT_EQ(vertexCounts.size(), 4u) << "each race has its own building shape";
}

TEST(ModelGeometry, HumanoidsHaveMovableLimbsAndTeamColouredParts) {
    ModelDesc d = BuildModel("kingdoms_footman", {});
    std::set<int> parts;
    bool tinted = false;
    for (const Vertex& v : d.mesh.vertices) {
        parts.insert(static_cast<int>(v.part));
        tinted = tinted || v.tint > 0.99f;
    }
    for (Part p : {Part::Body, Part::Head, Part::LeftArm, Part::RightArm, Part::LeftLeg, Part::RightLeg})
        EXPECT_TRUE(parts.count(static_cast<int>(p))) << static_cast<int>(p);
    EXPECT_TRUE(tinted) << "some part must take the team colour";
    EXPECT_NEAR(d.mesh.boundsMin.y, 0.0f, 0.05f);
    EXPECT_NEAR(d.mesh.boundsMax.y, 1.85f, 0.15f);
}

TEST(ModelGeometry, ProjectilesGlowInProportionToTheirSize) {
    ModelDesc arrow = BuildModel("elfs_arrow", CatalogueSizes());
    ModelDesc fire = BuildModel("elfs_fire_bolt", CatalogueSizes());
    EXPECT_GT(arrow.glowRadius, 0.0f);
    EXPECT_GT(fire.glowRadius, arrow.glowRadius);
    EXPECT_EQ(BuildModel("elfs_sword", {}).glowRadius, 0.0f);
}

TEST(MeshSizesTest, ReadsBuildingsAndShellsAndIgnoresMalformedEntries) {
    MeshSizes s = MeshSizes::FromCatalogueText(R"({
        "buildings": {"a": {"mesh": "a_hall_1", "size": [1, 2, 3]}, "b": {"mesh": "b_hall_1", "size": [1, 2]},
                      "c": {"size": [4, 5, 6]}},
        "shells": {"x_arrow": {"size": 0.5}, "y_bolt": {"size": "big"}}})");
    ASSERT_EQ(s.byName.count("a_hall_1"), 1u);
    EXPECT_EQ(s.byName.at("a_hall_1"), (Vec3{1, 2, 3}));
    EXPECT_EQ(s.byName.count("b_hall_1"), 0u);
    EXPECT_EQ(s.byName.at("c"), (Vec3{4, 5, 6})) << "without a mesh name the key names the mesh";
    EXPECT_EQ(s.byName.at("x_arrow"), (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(s.byName.count("y_bolt"), 0u);
    EXPECT_TRUE(MeshSizes::FromCatalogueText("not json").byName.empty());
}

TEST(MeshLibraryTest, BuildsEachNameOnceAndKeepsIndices) {
    MeshLibrary lib;
    int a = lib.Find("elfs_hall_1");
    int b = lib.Find("cloud");
    EXPECT_EQ(lib.Find("elfs_hall_1"), a);
    EXPECT_NE(a, b);
    EXPECT_EQ(lib.modelCount(), 2);
    EXPECT_EQ(lib.model(b).kind, ModelKind::Cloud);
}

}  // namespace
}  // namespace Tarnwick::Render
