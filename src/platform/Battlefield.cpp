/*
 * Turns a battlefield JSON document into a Battlefield, with a few helpers for geometry and names.
 * LoadBattlefield reads the file, ParseBattlefieldText parses its text and ParseBattlefield walks
 * the tree. Problems in the tree gather in one DataReader and are thrown together, so a
 * Battlefield comes back only when none was recorded. Fields missing from the document keep the
 * structs' defaults.
 */
#include "Battlefield.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "DataDir.h"
#include "DataReader.h"

namespace Tarnwick::Platform {

using nlohmann::json;

void BattlefieldBox::FootprintCorners(float out[8]) const {
    const float hx = size.x * 0.5f, hz = size.z * 0.5f;
    const float c = std::cos(yaw * Mathf::Deg2Rad), s = std::sin(yaw * Mathf::Deg2Rad);
    // Counter-clockwise in x/z seen from above (y up, left-handed).
    const float local[4][2] = {{-hx, -hz}, {-hx, hz}, {hx, hz}, {hx, -hz}};
    for (int i = 0; i < 4; ++i) {
        const float lx = local[i][0], lz = local[i][1];
        // Positive yaw turns local +z toward +x. For a box of size 4 by 2 in x and z at the origin
        // with yaw 90, c is 0 and s is 1, so the local corner (-2, -1) lands at x = -1, z = 2.
        out[i * 2] = center.x + lx * c + lz * s;
        out[i * 2 + 1] = center.z - lx * s + lz * c;
    }
}

Bounds Battlefield::groundBounds() const {
    // groundSize is a Vec2, so its y is the extent along z; both corners share one height, which
    // makes the bounds flat.
    return {{groundCenter.x - groundSize.x * 0.5f, groundCenter.y, groundCenter.z - groundSize.y * 0.5f},
            {groundCenter.x + groundSize.x * 0.5f, groundCenter.y, groundCenter.z + groundSize.y * 0.5f}};
}

const char* AvoidanceQualityName(AvoidanceQuality q) {
    // The names are indexed by the enum's value, so both must keep the same order. A negative
    // value turns into a huge index here and also gives the question mark.
    const auto i = static_cast<std::size_t>(q);
    return i < kAvoidanceQualityNames.size() ? kAvoidanceQualityNames[i] : "?";
}

namespace {

// Coordinates and extents beyond this lose the float precision that the cell grid needs.
constexpr double kMaxCoordinate = 1e5;
constexpr Range kCoordinate = Range::Between(-kMaxCoordinate, kMaxCoordinate);
constexpr Range kExtent = Range::Between(0.01, kMaxCoordinate);
// Recast keeps span heights, climbs and radii in cells of 8 bits, and our grid to 4096 x 4096 cells.
constexpr int kMaxCellSpan = 255;
constexpr long long kMaxGridCells = 4096LL * 4096LL;

BattlefieldBox ReadBox(const DataNode& n) {
    BattlefieldBox box;
    if (!n.IsObject()) return box;
    n.Read("name", box.name, Need::Optional);
    box.size = {1, 1, 1};
    n.Read("center", box.center, Need::Required, kCoordinate);
    n.Read("size", box.size, Need::Required, kExtent);
    n.Read("yaw", box.yaw, Need::Optional, Range::Between(-360, 360));
    return box;
}

void ReadNavMesh(const DataNode& n, NavMeshBuildSettings& m) {
    n.Read("cellSize", m.cellSize, Need::Optional, Range::Between(0.05, 10));
    n.Read("cellHeight", m.cellHeight, Need::Optional, Range::Between(0.05, 10));
    n.Read("agentRadius", m.agentRadius, Need::Optional, Range::Between(0, 50));
    n.Read("agentHeight", m.agentHeight, Need::Optional, Range::Between(0.1, 100));
    n.Read("agentMaxClimb", m.agentMaxClimb, Need::Optional, Range::Between(0, 100));
    n.Read("agentMaxSlope", m.agentMaxSlope, Need::Optional, Range::Between(0, 89));
    n.Read("maxEdgeLength", m.maxEdgeLength, Need::Optional, Range::Between(0, 1000));
    n.Read("maxSimplificationError", m.maxSimplificationError, Need::Optional, Range::Between(0, 100));
    n.Read("minRegionSize", m.minRegionSize, Need::Optional, Range::Between(0, 1000));
    n.Read("mergeRegionSize", m.mergeRegionSize, Need::Optional, Range::Between(0, 1000));
    // Below 0.9 cells detail sampling would be off, which this Recast does not survive.
    n.Read("detailSampleDistance", m.detailSampleDistance, Need::Optional, Range::Between(0.9, 100));
    n.Read("detailSampleMaxError", m.detailSampleMaxError, Need::Optional, Range::Between(0, 100));
    auto cells = [&](const char* member, float length, float cell, const char* cellName) {
        // Run after the reads, since the limit depends on the cell size in force. With the default
        // cellHeight of 0.2 the limit is 51, so an agentHeight of 60 needs 300 cells and is
        // refused.
        if (std::ceil(length / cell) > kMaxCellSpan)
            n.Error(member, "must be at most " + std::to_string(kMaxCellSpan) + " times " + cellName + " (" +
                                FormatNumber(kMaxCellSpan * cell) + ")");
    };
    cells("agentHeight", m.agentHeight, m.cellHeight, "cellHeight");
    cells("agentMaxClimb", m.agentMaxClimb, m.cellHeight, "cellHeight");
    cells("agentRadius", m.agentRadius, m.cellSize, "cellSize");
}

}  // namespace

Battlefield ParseBattlefield(const json& doc, const std::string& file) {
    DataReader reader(file);
    DataNode root = reader.Root(doc);
    Battlefield bf;
    // Stops here with the one type error, as the required members would otherwise be reported
    // missing as well.
    if (!root.IsObject()) reader.ThrowIfAny();

    bool groundRead = false;
    if (auto g = root.Object("ground", Need::Required)) {
        bf.groundSize = {1, 1};
        g->Read("center", bf.groundCenter, Need::Required, kCoordinate);
        groundRead = g->Read("size", bf.groundSize, Need::Required, kExtent);
    }
    // A wrong number of bases yields an empty list, so their own fields are then not checked.
    for (const DataNode& b : root.List("bases", Need::Required, Count::Exactly(2))) bf.bases.push_back(ReadBox(b));
    for (const DataNode& o : root.List("obstacles", Need::Optional)) bf.obstacles.push_back(ReadBox(o));

    if (auto n = root.Object("navMesh", Need::Optional)) ReadNavMesh(*n, bf.navMesh);
    // Only a size that was really read is measured, and only after navMesh, which may change
    // cellSize. The limit is on the product: 400 by 200 at cellSize 0.4 gives 1000 * 500 = 500000
    // cells, and a ground 8192 cells long passes if it is at most 2048 wide.
    if (groundRead) {
        const double cells = std::ceil(bf.groundSize.x / bf.navMesh.cellSize) *
                             std::ceil(bf.groundSize.y / bf.navMesh.cellSize);
        if (cells > static_cast<double>(kMaxGridCells))
            reader.Add("ground.size", "must be at most 4096 x 4096 cells of navMesh.cellSize (" +
                                          FormatNumber(bf.navMesh.cellSize) + ")");
    }

    if (auto c = root.Object("crowd", Need::Optional)) {
        c->Read("maxAgents", bf.crowd.maxAgents, Need::Optional, Range::Between(1, 65535));
        c->Read("maxAgentRadius", bf.crowd.maxAgentRadius, Need::Optional, Range::AboveAndAtMost(0, 100));
        c->ReadName("avoidanceQuality", bf.crowd.avoidanceQuality, kAvoidanceQualityNames, Need::Optional);
    }

    reader.ThrowIfAny();
    return bf;
}

Battlefield ParseBattlefieldText(const std::string& text, const std::string& file) {
    return ParseBattlefield(DataReader(file).Parse(text), file);
}

Battlefield LoadBattlefield(const std::string& path) { return ParseBattlefieldText(DataReader::ReadFile(path), path); }

std::string DefaultBattlefieldPath() { return DataDir() + "/battlefield.json"; }

}  // namespace Tarnwick::Platform
