#pragma once
// Procedural models for the window: each mesh name a renderer asks for is
// turned into one merged model (box, cylinder, cone, sphere and capsule parts)
// from the look the game's data gives it (SceneAdapter.h), or from the
// window's own few names (ground, obstacles, clouds, turrets), so the
// front-end needs no art files and no knowledge of the game's classes.
// One model = one instanced draw per frame.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "render/SceneAdapter.h"

namespace Tarnwick::Render {

const char* ModelKindName(ModelKind kind);

// Limb groups a pose moves (the vertex shader bends them around fixed pivots).
enum class Part : int { Body = 0, Head = 1, LeftArm = 2, RightArm = 3, LeftLeg = 4, RightLeg = 5 };

// Humanoid skeleton pivots in model units (feet at y = 0).
inline constexpr float kHipHeight = 0.85f;
inline constexpr float kShoulderHeight = 1.45f;

struct Vertex {
    float position[3];
    float normal[3];
    float color[3];
    float tint;  // 0: baked colour, 1: the instance's colour
    float part;  // Part as a float
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    Platform::Vec3 boundsMin{1e9f, 1e9f, 1e9f};
    Platform::Vec3 boundsMax{-1e9f, -1e9f, -1e9f};
};

// Placement of one primitive inside a model.
struct PartPlacement {
    Platform::Vec3 offset;
    Platform::Vec3 size{1, 1, 1};
    Platform::Vec3 eulerDegrees;
    Platform::Color color{1, 1, 1, 1};
    float tint = 1;
    Part part = Part::Body;
};

// Unit primitives: box edge 1, cylinder/cone radius 0.5 height 1 centred,
// sphere diameter 1, capsule diameter 1 height 2.
void AddBox(MeshData& m, const PartPlacement& p);
void AddCylinder(MeshData& m, const PartPlacement& p, int segments = 14);
void AddCone(MeshData& m, const PartPlacement& p, int segments = 14);
void AddSphere(MeshData& m, const PartPlacement& p, int slices = 12, int stacks = 8);
void AddCapsule(MeshData& m, const PartPlacement& p, int segments = 12);

struct ModelDesc {
    std::string name;
    ModelKind kind = ModelKind::Prop;
    std::string variant;  // the look's shape, or the window's own word ("rock", "turret")
    int level = 0;        // buildings
    MeshData mesh;
    // Glow sprite around the model (projectiles): radius 0 = none.
    float glowRadius = 0;
    Platform::Color glowColor{1, 1, 1, 1};
};

// Builds the model for a mesh name and its look (null: the window's own names;
// never fails: anything else gives a box). Far detail trades the rounded parts
// of bodies for boxes (other kinds are unchanged).
ModelDesc BuildModel(std::string_view meshName, const ModelLook* look, bool farDetail = false);

// Models by name, built on first use; indices stay valid.
class MeshLibrary {
public:
    explicit MeshLibrary(const std::vector<ModelLook>& looks = {}) { AddLooks(looks); }
    // Looks for meshes not built yet; a model once built keeps its look.
    void AddLooks(const std::vector<ModelLook>& looks);
    int Find(std::string_view meshName);
    // The far-detail model of a model; the model itself when it has none.
    int FarDetail(int model);
    const ModelDesc& model(int index) const { return models_[static_cast<std::size_t>(index)]; }
    int modelCount() const { return static_cast<int>(models_.size()); }

private:
    const ModelLook* LookOf(std::string_view meshName) const;

    std::map<std::string, ModelLook, std::less<>> looks_;
    std::vector<ModelDesc> models_;
    std::map<std::string, int, std::less<>> index_;
    std::map<int, int> far_;
};

}  // namespace Tarnwick::Render
