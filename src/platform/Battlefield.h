#pragma once
// The battlefield layout that the navigation mesh is built from.
//
// battlefield.json:
//   ground      {center: [x,y,z], size: [sx, sz]}   flat walkable rectangle at height y
//   bases       [{name, center: [x,y,z], size: [sx,sy,sz], yaw}]   exactly two base
//               footprints; baked into the mesh as unwalkable, so agents sent to a
//               base stop at its walls
//   obstacles   [{name, center, size, yaw}]   boxes between the bases (optional list)
//   navMesh     build settings, all optional (defaults below; lengths in world units):
//               cellSize, cellHeight, agentRadius, agentHeight, agentMaxClimb,
//               agentMaxSlope (degrees), maxEdgeLength, maxSimplificationError (cells),
//               minRegionSize, mergeRegionSize (cells), detailSampleDistance (cells),
//               detailSampleMaxError (cell heights)
//   crowd       {maxAgents, maxAgentRadius, avoidanceQuality: "none"|"low"|"medium"|"high"}
// yaw is a rotation around y in degrees (optional, 0). A box blocks the ground only if it
// overlaps the band from the ground up to agentHeight. Every value is range-checked at load
// so that what reaches Recast builds: coordinates within +-100000, a grid of at most 4096 x
// 4096 cells, agent height, climb and radius of at most 255 cells, detail sampling on.
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Math.h"

namespace Tarnwick::Platform {

enum class AvoidanceQuality { None = 0, Low = 1, Medium = 2, High = 3 };
inline constexpr std::array<const char*, 4> kAvoidanceQualityNames{"none", "low", "medium", "high"};

struct BattlefieldBox {
    std::string name;
    Vec3 center;
    Vec3 size;
    float yaw = 0;
    // Corners of the footprint in the xz plane, counter-clockwise seen from above.
    void FootprintCorners(float outXZ[8]) const;
};

struct NavMeshBuildSettings {
    float cellSize = 0.4f;
    float cellHeight = 0.2f;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.6f;
    float agentMaxSlope = 45.0f;
    float maxEdgeLength = 12.0f;
    float maxSimplificationError = 1.3f;
    float minRegionSize = 8.0f;
    float mergeRegionSize = 20.0f;
    float detailSampleDistance = 6.0f;
    float detailSampleMaxError = 1.0f;
};

struct CrowdSettings {
    int maxAgents = 8192;
    float maxAgentRadius = 1.0f;
    AvoidanceQuality avoidanceQuality = AvoidanceQuality::Medium;
};

struct Battlefield {
    Vec3 groundCenter;
    Vec2 groundSize;  // x and z extents
    std::vector<BattlefieldBox> bases;
    std::vector<BattlefieldBox> obstacles;
    NavMeshBuildSettings navMesh;
    CrowdSettings crowd;

    Bounds groundBounds() const;
};

const char* AvoidanceQualityName(AvoidanceQuality q);
// Throws DataError listing every problem as "file: path.to.field: problem".
Battlefield ParseBattlefield(const nlohmann::json& doc, const std::string& file);
Battlefield ParseBattlefieldText(const std::string& text, const std::string& file);
Battlefield LoadBattlefield(const std::string& path);
std::string DefaultBattlefieldPath();

}  // namespace Tarnwick::Platform
