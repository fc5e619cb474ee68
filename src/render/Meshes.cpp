/*
 * Builds every model out of simple unit shapes and keeps the finished models under an index.
 * BuildModel picks a recipe, either from a look record or, when there is none, from the mesh name,
 * and the recipe adds boxes, lathed shapes and discs to one mesh. Each shape goes through Emit,
 * which bakes size, rotation and offset into the vertices and widens the bounds, so a model is one
 * vertex and index list in its own space. MeshLibrary builds a model the first time its name is
 * asked for and then reuses it, so looks have to be added before the names they describe are
 * looked up.
 */
#include "render/Meshes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Tarnwick::Render {

using Platform::Color;
using Platform::Quat;
using Platform::Vec3;

const char* ModelKindName(ModelKind kind) {
    switch (kind) {
        case ModelKind::Prop: return "prop";
        case ModelKind::Unit: return "unit";
        case ModelKind::Building: return "building";
        case ModelKind::Weapon: return "weapon";
        case ModelKind::Shell: return "shell";
        case ModelKind::Blood: return "blood";
        case ModelKind::Cloud: return "cloud";
        case ModelKind::Terrain: return "terrain";
        case ModelKind::Ground: return "ground";
        case ModelKind::Obstacle: return "obstacle";
    }
    // Reached only by a value that matches no case. With no default label, compilers can warn when
    // a new kind has no name here.
    return "?";
}

namespace {

struct Placer {
    Vec3 offset, size;
    Quat rotation;
    // Scale, then rotation, then offset: the size runs along the shape's own axes, before it is
    // turned.
    Vec3 Point(Vec3 unit) const { return offset + rotation * Vec3::Scale(unit, size); }
    // The 1e-4 floor keeps a flat or zero size from dividing by zero. With size (2, 1, 1) a unit
    // normal (0.71, 0.71, 0) becomes (0.35, 0.71, 0), which normalises to (0.45, 0.89, 0):
    // stretching along x turns the surface to face more towards y.
    Vec3 Normal(Vec3 unitNormal) const {
        // Inverse-transpose of a scale is the reciprocal scale.
        Vec3 n{unitNormal.x / std::max(size.x, 1e-4f), unitNormal.y / std::max(size.y, 1e-4f),
               unitNormal.z / std::max(size.z, 1e-4f)};
        return (rotation * n).normalized();
    }
};

// Built once per shape, so the Euler angles are converted to a quaternion once and not for each
// vertex.
Placer MakePlacer(const PartPlacement& p) { return {p.offset, p.size, Quat::Euler(p.eulerDegrees)}; }

// Appends one vertex and returns its index in the whole mesh, which is what Tri expects. Colour,
// tint and part come from the placement, so they are the same over a whole shape.
std::uint32_t Emit(MeshData& m, const PartPlacement& p, const Placer& pl, Vec3 unitPos, Vec3 unitNormal) {
    Vec3 w = pl.Point(unitPos);
    Vec3 n = pl.Normal(unitNormal);
    Vertex v{{w.x, w.y, w.z}, {n.x, n.y, n.z}, {p.color.r, p.color.g, p.color.b}, p.tint,
             static_cast<float>(static_cast<int>(p.part))};
    m.vertices.push_back(v);
    // Uses the placed point, so the bounds include the part's rotation and offset.
    m.boundsMin = Vec3::Min(m.boundsMin, w);
    m.boundsMax = Vec3::Max(m.boundsMax, w);
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

void Tri(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

// A surface of revolution around y: profile points (radius, height) with their normals.
void Lathe(MeshData& m, const PartPlacement& p, const std::vector<std::pair<float, float>>& profile,
           const std::vector<Vec3>& normals2d, int segments) {
    // The normals list needs one entry for each profile point, in the same order; only its x
    // (outward) and y are read. The segment count must be above zero because it divides the angle.
    Placer pl = MakePlacer(p);
    const std::size_t rings = profile.size();
    // The mesh may already hold other parts, so indices are counted from here and not from zero.
    std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    // One column more than there are segments: the last lies on the first and closes the ring
    // without wrapping the indices. A two-point profile with 8 segments gives 9 x 2 = 18 vertices
    // and 16 triangles.
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * Platform::Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        float c = std::cos(a), sn = std::sin(a);
        for (std::size_t r = 0; r < rings; ++r) {
            auto [rad, h] = profile[r];
            Vec3 n2 = normals2d[r];
            Emit(m, p, pl, {rad * c, h, rad * sn}, Vec3{n2.x * c, n2.y, n2.x * sn});
        }
    }
    for (int s = 0; s < segments; ++s)
        for (std::size_t r = 0; r + 1 < rings; ++r) {
            // Vertices were written column by column, so ring r of column s is at base + s * rings
            // + r, the next ring up is one further on and the next column is a full ring count
            // further on. Where a radius is zero, as at a cone's tip, one of the two triangles has
            // no area.
            std::uint32_t i0 = base + static_cast<std::uint32_t>(static_cast<std::size_t>(s) * rings + r);
            std::uint32_t i1 = i0 + static_cast<std::uint32_t>(rings);
            Tri(m, i0, i1, i0 + 1);
            Tri(m, i0 + 1, i1, i1 + 1);
        }
}

void Disc(MeshData& m, const PartPlacement& p, float y, float radius, bool up, int segments) {
    Placer pl = MakePlacer(p);
    // The disc has its own rim vertices even where it meets a lathed wall, because the flat normal
    // here differs from the wall's and sharing them would shade the edge as if it were rounded.
    Vec3 n = up ? Vec3::up() : Vec3::down();
    std::uint32_t centre = Emit(m, p, pl, {0, y, 0}, n);
    std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * Platform::Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        Emit(m, p, pl, {radius * std::cos(a), y, radius * std::sin(a)}, n);
    }
    for (int s = 0; s < segments; ++s) {
        std::uint32_t a = first + static_cast<std::uint32_t>(s);
        // The order flips together with the normal, so the cross product of the triangle's edges
        // points the same way as n.
        if (up) Tri(m, centre, a + 1, a); else Tri(m, centre, a, a + 1);
    }
}

}  // namespace

// Each face gets four vertices of its own, 24 in all, so that the corners keep flat face normals.
// The box spans -0.5 to 0.5 on each axis, which makes the placement's size its full width, height
// and depth.
void AddBox(MeshData& m, const PartPlacement& p) {
    Placer pl = MakePlacer(p);
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        // For n = (1, 0, 0), u is (0, 1, 0) and v comes out as (0, 0, 1), so the corners lie at x
        // = 0.5 with y and z at plus or minus 0.5. The choice of u keeps it from being parallel to
        // n, where the cross product would be zero.
        Vec3 v = Vec3::Cross(n, u);
        std::uint32_t i[4];
        const float su[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, sv[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        for (int k = 0; k < 4; ++k) i[k] = Emit(m, p, pl, n * 0.5f + u * su[k] + v * sv[k], n);
        Tri(m, i[0], i[1], i[2]);
        Tri(m, i[0], i[2], i[3]);
    }
}

// Radius 0.5 and height 1, so size.x and size.z are diameters and size.y is the full height.
void AddCylinder(MeshData& m, const PartPlacement& p, int segments) {
    Lathe(m, p, {{0.5f, -0.5f}, {0.5f, 0.5f}}, {{1, 0, 0}, {1, 0, 0}}, segments);
    Disc(m, p, 0.5f, 0.5f, true, segments);
    Disc(m, p, -0.5f, 0.5f, false, segments);
}

void AddCone(MeshData& m, const PartPlacement& p, int segments) {
    // The side runs from (0.5, -0.5) to (0, 0.5), direction (-0.5, 1). The vector (1, 0.5) is at
    // right angles to it and has length sqrt(1.25), so scaling by k gives (0.894, 0.447).
    const float k = 1.0f / std::sqrt(1.25f);  // slope normal of radius 0.5 over height 1
    Lathe(m, p, {{0.5f, -0.5f}, {0.0f, 0.5f}}, {{k, 0.5f * k, 0}, {k, 0.5f * k, 0}}, segments);
    Disc(m, p, -0.5f, 0.5f, false, segments);
}

void AddSphere(MeshData& m, const PartPlacement& p, int slices, int stacks) {
    std::vector<std::pair<float, float>> profile;
    std::vector<Vec3> normals;
    // Walks from the bottom pole to the top one, both included. Six stacks give 30 degree steps
    // and seven rings; the stack count must not be zero.
    for (int i = 0; i <= stacks; ++i) {
        float a = -Platform::Mathf::PI / 2 + Platform::Mathf::PI * static_cast<float>(i) / static_cast<float>(stacks);
        profile.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a));
        normals.push_back({std::cos(a), std::sin(a), 0});
    }
    Lathe(m, p, profile, normals, slices);
}

// The unit capsule is 1 wide but 2 tall, from y = -1 to 1, so size.y is half the final height,
// unlike the other shapes. A leg with size (0.22, 0.42, 0.22) is 0.84 tall.
void AddCapsule(MeshData& m, const PartPlacement& p, int segments) {
    std::vector<std::pair<float, float>> profile;
    std::vector<Vec3> normals;
    // Steps in each rounded end: 8 segments use 2, which gives 6 profile points.
    const int cap = segments >= 12 ? 4 : 2;
    for (int i = 0; i <= cap; ++i) {  // lower hemisphere, centre at y = -0.5
        float a = -Platform::Mathf::PI / 2 + Platform::Mathf::PI / 2 * static_cast<float>(i) / cap;
        profile.emplace_back(0.5f * std::cos(a), -0.5f + 0.5f * std::sin(a));
        normals.push_back({std::cos(a), std::sin(a), 0});
    }
    // Starts at the equator again. The last lower point and the first upper one share a radius and
    // normal at different heights, and the Lathe strip between them is the straight wall.
    for (int i = 0; i <= cap; ++i) {  // upper hemisphere, centre at y = +0.5
        float a = Platform::Mathf::PI / 2 * static_cast<float>(i) / cap;
        profile.emplace_back(0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        normals.push_back({std::cos(a), std::sin(a), 0});
    }
    Lathe(m, p, profile, normals, segments);
}

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
bool Contains(const std::string& s, std::string_view w) { return s.find(w) != std::string::npos; }

constexpr Color Rgb(float r, float g, float b) { return {r, g, b, 1}; }
const Color kStone = Rgb(0.55f, 0.53f, 0.5f);
const Color kDark = Rgb(0.22f, 0.2f, 0.2f);
const Color kMetal = Rgb(0.78f, 0.8f, 0.84f);
const Color kWood = Rgb(0.5f, 0.34f, 0.2f);

// Takes size before colour and leaves the rotation last, since few parts turn.
PartPlacement P(Vec3 offset, Vec3 size, Color c, float tint = 0, Part part = Part::Body, Vec3 euler = {}) {
    return {offset, size, euler, c, tint, part};
}

bool HasPart(const ModelLook& look, std::string_view part) {
    return std::find(look.parts.begin(), look.parts.end(), part) != look.parts.end();
}

const Color kSkin = Rgb(0.92f, 0.78f, 0.64f);

// Far away a body is a few pixels tall: boxes keep its outline for a fifth of the vertices.
void BuildFarHumanoid(ModelDesc& d, const ModelLook& look) {
    // Offsets and heights follow BuildHumanoid, so a change there needs the same change here or a
    // unit will shift when its detail level switches. Of the optional parts only the mount is
    // kept, and the torso width is fixed instead of read from the look.
    MeshData& m = d.mesh;
    const Color skin = look.hasColor ? look.color : kSkin;
    const bool rider = HasPart(look, "mount");
    const float legY = rider ? 0.9f : 0.0f;
    for (int side = -1; side <= 1; side += 2) {
        float k = static_cast<float>(side);
        AddBox(m, P({0.12f * k, legY + 0.43f, 0}, {0.2f, 0.86f, 0.2f}, kDark, 0.35f, side < 0 ? Part::LeftLeg : Part::RightLeg));
        AddBox(m, P({0.34f * k, legY + 1.13f, 0}, {0.15f, 0.62f, 0.15f}, skin, 0.55f, side < 0 ? Part::LeftArm : Part::RightArm));
    }
    AddBox(m, P({0, legY + 1.15f, 0}, {0.52f, 0.62f, 0.3f}, Rgb(1, 1, 1), 1.0f));
    AddBox(m, P({0, legY + 1.66f, 0}, {0.3f, 0.32f, 0.3f}, skin, 0, Part::Head));
    if (rider) AddBox(m, P({0, 0.7f, 0.2f}, {0.5f, 0.8f, 1.6f}, Rgb(0.45f, 0.42f, 0.4f), 0.15f));
}

void BuildHumanoid(ModelDesc& d, const ModelLook& look) {
    MeshData& m = d.mesh;
    const Color skin = look.hasColor ? look.color : kSkin;
    const bool rider = HasPart(look, "mount");
    // A width of zero or less means the look gives none.
    const float torsoW = look.width > 0 ? look.width : 0.5f;
    const float legY = rider ? 0.9f : 0.0f;  // a rider sits on its mount

    // Legs and arms bend around the hip and the shoulder.
    for (int side = -1; side <= 1; side += 2) {
        float x = 0.12f * static_cast<float>(side);
        AddCapsule(m, P({x, legY + 0.43f, 0}, {0.22f, 0.42f, 0.22f}, kDark, 0.35f,
                        side < 0 ? Part::LeftLeg : Part::RightLeg), 8);
        // The arms move out with the torso: at the default width of 0.5 they sit at 0.25 + 0.09 =
        // 0.34 from the middle, the same as in the far version.
        AddCapsule(m, P({(torsoW / 2 + 0.09f) * static_cast<float>(side), legY + 1.13f, 0}, {0.17f, 0.32f, 0.17f},
                        skin, 0.55f, side < 0 ? Part::LeftArm : Part::RightArm), 8);
    }
    AddBox(m, P({0, legY + 1.15f, 0}, {torsoW, 0.62f, 0.3f}, Rgb(1, 1, 1), 1.0f));
    AddSphere(m, P({0, legY + 1.66f, 0}, {0.32f, 0.34f, 0.32f}, skin, 0, Part::Head), 8, 6);
    if (HasPart(look, "hood")) AddCone(m, P({0, legY + 1.86f, 0}, {0.36f, 0.3f, 0.36f}, Rgb(1, 1, 1), 0.8f, Part::Head), 6);
    if (HasPart(look, "helmet")) AddCylinder(m, P({0, legY + 1.78f, 0}, {0.36f, 0.18f, 0.36f}, kMetal, 0, Part::Head), 8);
    if (HasPart(look, "pauldrons"))
        for (int side = -1; side <= 1; side += 2)
            AddSphere(m, P({(torsoW / 2) * static_cast<float>(side), legY + 1.45f, 0}, {0.28f, 0.22f, 0.28f}, kMetal,
                           0.3f), 8, 6);
    // The torso's back is at z = -0.15 and the cape spans -0.20 to -0.16, so the two faces do not
    // coincide.
    if (HasPart(look, "cape")) AddBox(m, P({0, legY + 1.05f, -0.18f}, {torsoW * 0.9f, 0.8f, 0.04f}, Rgb(1, 1, 1), 0.7f));
    // The z rotation changes sign with the side, so both ears lean outwards.
    if (HasPart(look, "ears"))
        for (int side = -1; side <= 1; side += 2)
            AddCone(m, P({0.17f * static_cast<float>(side), legY + 1.72f, 0}, {0.06f, 0.18f, 0.06f}, skin, 0,
                         Part::Head, {0, 0, -30.0f * static_cast<float>(side)}), 6);
    if (HasPart(look, "jaw"))
        AddBox(m, P({0, legY + 1.62f, 0.15f}, {0.2f, 0.06f, 0.04f}, kDark, 0, Part::Head));
    if (rider) {  // the mount: body, head and four legs
        AddBox(m, P({0, 0.75f, 0.1f}, {0.5f, 0.45f, 1.3f}, Rgb(0.45f, 0.42f, 0.4f), 0.15f));
        AddBox(m, P({0, 0.95f, 0.85f}, {0.3f, 0.3f, 0.45f}, Rgb(0.45f, 0.42f, 0.4f), 0.15f));
        // Runs front left, front right, back left, back right. These legs carry the same part tags
        // as the rider's own, and the mount is not raised by legY because it stands on the ground.
        for (int i = 0; i < 4; ++i)
            AddCylinder(m, P({i % 2 ? 0.18f : -0.18f, 0.28f, i < 2 ? 0.55f : -0.35f}, {0.12f, 0.56f, 0.12f},
                             Rgb(0.35f, 0.32f, 0.3f), 0, i % 2 ? Part::RightLeg : Part::LeftLeg), 8);
    }
}

void BuildBuilding(ModelDesc& d, const ModelLook& look) {
    MeshData& m = d.mesh;
    const Vec3 s = look.size;
    // Levels below 1 count as 1 for the shape, while the stored level stays as given.
    const int L = std::max(1, d.level);
    const float pi = Platform::Mathf::PI;
    // Calls fn with the x and z of evenly spaced points on a circle. The 0.4 radian start turns
    // the whole ring away from the x axis.
    auto ring = [&](int count, float radius, auto&& fn) {
        for (int i = 0; i < count; ++i) {
            float a = 2 * pi * static_cast<float>(i) / static_cast<float>(count) + 0.4f;
            fn(std::cos(a) * radius, std::sin(a) * radius);
        }
    };
    // Heights are fractions of s.y, but roofs may rise above it: this one is centred at 1.1 and is
    // 0.45 tall, so it ends at 1.325 times s.y.
    if (look.model == "tower") {
        AddCylinder(m, P({0, 0.05f * s.y, 0}, {s.x, 0.1f * s.y, s.z}, kStone, 0.3f), 20);
        AddCylinder(m, P({0, 0.5f * s.y, 0}, {0.42f * s.x, s.y * 0.8f, 0.42f * s.z}, Rgb(1, 1, 1), 1), 18);
        AddCone(m, P({0, 1.1f * s.y, 0}, {0.5f * s.x, 0.45f * s.y, 0.5f * s.z}, Rgb(0.9f, 0.85f, 0.55f), 0.2f), 18);
        ring(L + 1, 0.36f * s.x, [&](float x, float z) {
            AddCylinder(m, P({x, 0.35f * s.y, z}, {0.12f * s.x, 0.7f * s.y, 0.12f * s.z}, Rgb(1, 1, 1), 0.8f));
            AddCone(m, P({x, 0.82f * s.y, z}, {0.16f * s.x, 0.25f * s.y, 0.16f * s.z}, Rgb(0.9f, 0.85f, 0.55f), 0.2f));
        });
    } else if (look.model == "keep") {
        AddBox(m, P({0, 0.38f * s.y, 0}, {0.72f * s.x, 0.76f * s.y, 0.72f * s.z}, Rgb(1, 1, 1), 0.7f));
        for (int i = 0; i < 4; ++i) {
            float x = (i % 2 ? 0.4f : -0.4f) * s.x, z = (i < 2 ? 0.4f : -0.4f) * s.z;
            AddCylinder(m, P({x, 0.5f * s.y, z}, {0.22f * s.x, s.y, 0.22f * s.z}, kStone, 0.4f));
            AddCone(m, P({x, 1.12f * s.y, z}, {0.27f * s.x, 0.25f * s.y, 0.27f * s.z}, Rgb(1, 1, 1), 1));
        }
        // Six blocks from -0.3 to 0.3 of the width, centred on the plane of the +z wall, since
        // half of the body's 0.72 depth is 0.36.
        for (int i = 0; i < 6; ++i)
            AddBox(m, P({(-0.3f + 0.12f * static_cast<float>(i)) * s.x, 0.8f * s.y, 0.36f * s.z},
                        {0.06f * s.x, 0.08f * s.y, 0.04f * s.z}, kStone, 0.2f));
        // The centre stays at 0.75 of the height while the block grows both ways with the level:
        // level 2 spans 0.5 to 1.0 and level 3 spans 0.25 to 1.25.
        if (L >= 2) AddBox(m, P({0, 0.75f * s.y, 0}, {0.3f * s.x, 0.5f * s.y * static_cast<float>(L - 1), 0.3f * s.z},
                                kStone, 0.5f));
    } else if (look.model == "hut") {
        AddCylinder(m, P({0, 0.22f * s.y, 0}, {0.82f * s.x, 0.44f * s.y, 0.82f * s.z}, kWood, 0.35f), 10);
        AddCone(m, P({0, 0.7f * s.y, 0}, {0.98f * s.x, 0.55f * s.y, 0.98f * s.z}, Rgb(1, 1, 1), 1), 10);
        ring(4 + 2 * L, 0.47f * s.x, [&](float x, float z) {
            AddCone(m, P({x, 0.25f * s.y, z}, {0.05f * s.x, 0.5f * s.y, 0.05f * s.z}, Rgb(0.85f, 0.8f, 0.7f), 0));
        });
        AddCylinder(m, P({0.3f * s.x, 0.9f * s.y, 0.3f * s.z}, {0.05f * s.x, 0.8f * s.y, 0.05f * s.z}, kWood, 0));
    } else if (look.model == "crypt") {
        AddBox(m, P({0, 0.25f * s.y, 0}, {0.8f * s.x, 0.5f * s.y, 0.8f * s.z}, Rgb(1, 1, 1), 0.75f));
        ring(L + 2, 0.3f * s.x, [&](float x, float z) {
            AddCone(m, P({x, 0.5f * s.y + 0.25f * s.y, z}, {0.12f * s.x, s.y * 0.5f, 0.12f * s.z}, kDark, 0.2f));
        });
        AddCone(m, P({0, 0.8f * s.y, 0}, {0.2f * s.x, 0.9f * s.y, 0.2f * s.z}, kDark, 0.3f));
        // Uses s.x on all three axes, so the ball stays round whatever the building's height.
        AddSphere(m, P({0, 1.3f * s.y, 0}, {0.12f * s.x, 0.12f * s.x, 0.12f * s.x}, Rgb(0.9f, 0.9f, 0.8f), 0));
    } else {
        AddBox(m, P({0, 0.5f * s.y, 0}, s, Rgb(1, 1, 1), 1));
        AddCone(m, P({0, 1.15f * s.y, 0}, {s.x, 0.3f * s.y, s.z}, kDark, 0.3f));
    }
}

void BuildWeapon(ModelDesc& d, const ModelLook& look) {
    MeshData& m = d.mesh;
    if (look.model == "shield") {
        // Turning 90 degrees about x lays the cylinder's axis along z, so 0.06 becomes the
        // thickness and 0.7 the height.
        AddCylinder(m, P({0, 0, 0.1f}, {0.6f, 0.06f, 0.7f}, Rgb(1, 1, 1), 0.6f, Part::Body, {90, 0, 0}), 12);
        AddSphere(m, P({0, 0, 0.14f}, {0.14f, 0.14f, 0.08f}, kMetal));
    } else if (look.model == "spear") {
        AddCylinder(m, P({0, 0.4f, 0}, {0.045f, 1.8f, 0.045f}, kWood), 6);
        AddCone(m, P({0, 1.38f, 0}, {0.1f, 0.22f, 0.1f}, kMetal), 6);
    } else if (look.model == "bow") {
        const float h = look.length > 0 ? look.length : 1.1f;
        AddBox(m, P({0, 0, 0.08f}, {0.05f, h * 0.5f, 0.05f}, kWood));
        AddBox(m, P({0, h * 0.36f, 0.02f}, {0.05f, h * 0.3f, 0.05f}, kWood, 0, Part::Body, {25, 0, 0}));
        AddBox(m, P({0, -h * 0.36f, 0.02f}, {0.05f, h * 0.3f, 0.05f}, kWood, 0, Part::Body, {-25, 0, 0}));
        AddBox(m, P({0, 0, -0.06f}, {0.01f, h * 0.95f, 0.01f}, Rgb(0.9f, 0.9f, 0.85f)));
    } else {
        const float len = look.length > 0 ? look.length : 0.8f;
        // The blade starts at y = 0.1 and grows upwards only, so a longer one leaves the guard and
        // the grip below where they are.
        AddBox(m, P({0, 0.1f + len / 2, 0}, {0.07f, len, 0.025f}, look.hasColor ? look.color : kMetal));
        AddBox(m, P({0, 0.1f, 0}, {0.28f, 0.04f, 0.06f}, Rgb(0.75f, 0.6f, 0.25f)));
        AddCylinder(m, P({0, -0.02f, 0}, {0.04f, 0.22f, 0.04f}, kWood), 6);
    }
    d.glowRadius = look.glowRadius;
    // Without a glow the description keeps its own default colour.
    if (look.glowRadius > 0) d.glowColor = look.glowColor;
}

void BuildShell(ModelDesc& d, const ModelLook& look) {
    // Only size.x is read; the other proportions are derived from it.
    const float size = look.size.x;
    if (look.model == "arrow") {
        AddCylinder(d.mesh, P({0, 0, 0}, {size * 0.15f, size * 3.0f, size * 0.15f}, kWood, 0, Part::Body, {90, 0, 0}), 5);
        // The same turn as the shaft's points the tip along +z. The shaft ends at 1.5 times size
        // and the head begins at 1.35, so they overlap and leave no gap.
        AddCone(d.mesh, P({0, 0, size * 1.6f}, {size * 0.4f, size * 0.5f, size * 0.4f}, kMetal, 0, Part::Body, {90, 0, 0}), 5);
    } else {
        AddSphere(d.mesh, P({0, 0, 0}, {size, size, size * 1.4f}, Rgb(1, 1, 1), 1), 8, 6);
    }
    d.glowRadius = size * (look.model == "arrow" ? 2.0f : 4.0f);
}

void BuildBlood(ModelDesc& d) {
    const Vec3 drops[7] = {{0, 0, 0}, {0.35f, 0.1f, 0}, {-0.3f, 0.2f, 0.1f}, {0.1f, 0.35f, -0.2f},
                           {-0.1f, -0.1f, 0.3f}, {0.2f, -0.2f, -0.3f}, {-0.25f, 0.3f, -0.25f}};
    for (const Vec3& o : drops) AddSphere(d.mesh, P(o, {0.3f, 0.3f, 0.3f}, Rgb(1, 1, 1), 1), 6, 4);
}

// From the game's look record.
void BuildFromLook(ModelDesc& d, const ModelLook& look, bool farDetail) {
    d.kind = look.kind;
    d.variant = look.model;
    switch (look.kind) {
        case ModelKind::Unit:
            // Far detail changes units only; the other kinds are built the same either way.
            if (farDetail)
                BuildFarHumanoid(d, look);
            else
                BuildHumanoid(d, look);
            break;
        case ModelKind::Building:
            // Has to come before BuildBuilding, which reads the level from the description and not
            // from the look.
            d.level = look.level;
            BuildBuilding(d, look);
            break;
        case ModelKind::Weapon: BuildWeapon(d, look); break;
        case ModelKind::Shell: BuildShell(d, look); break;
        case ModelKind::Blood: BuildBlood(d); break;
        default: AddBox(d.mesh, P({0, 0, 0}, {1, 1, 1}, Rgb(1, 1, 1), 1)); break;
    }
}

}  // namespace

ModelDesc BuildModel(std::string_view meshName, const ModelLook* look, bool farDetail) {
    ModelDesc d;
    // Keeps the caller's spelling, because FarDetail later uses this name to find the look again.
    d.name = std::string(meshName);
    if (look) {
        BuildFromLook(d, *look, farDetail);
        return d;
    }
    // The window's own models: the battlefield, the sky's clouds and the turrets the unit code adds.
    const std::string n = Lower(meshName);
    // True only for a match at position 0. The prefix is 9 characters long, so "Obstacle:Rock_2"
    // gives the variant "rock_2", already in lower case for the tests below.
    if (n.rfind("obstacle:", 0) == 0) {
        d.kind = ModelKind::Obstacle;
        d.variant = n.substr(9);
        if (Contains(d.variant, "rock")) {
            AddSphere(d.mesh, P({0, 0, 0}, {1.0f, 1.1f, 1.0f}, Rgb(1, 1, 1), 1));
            AddSphere(d.mesh, P({0.3f, 0.2f, 0.1f}, {0.5f, 0.8f, 0.7f}, Rgb(0.9f, 0.9f, 0.9f), 1));
            AddSphere(d.mesh, P({-0.3f, 0.1f, -0.1f}, {0.5f, 0.7f, 0.8f}, Rgb(0.8f, 0.8f, 0.8f), 1));
        } else if (Contains(d.variant, "ruin")) {
            AddBox(d.mesh, P({0, -0.2f, 0}, {1, 0.6f, 1}, Rgb(1, 1, 1), 1));
            AddBox(d.mesh, P({-0.35f, 0.25f, -0.35f}, {0.3f, 0.5f, 0.3f}, Rgb(1, 1, 1), 1));
            AddBox(d.mesh, P({0.35f, 0.15f, 0.35f}, {0.3f, 0.3f, 0.3f}, Rgb(1, 1, 1), 1));
        } else {
            AddBox(d.mesh, P({0, 0, 0}, {1, 1, 1}, Rgb(1, 1, 1), 1));
        }
    } else if (n == "ground") {
        d.kind = ModelKind::Ground;
        // Lowered by half its height so that the top face lies at y = 0.
        AddBox(d.mesh, P({0, -0.5f, 0}, {1, 1, 1}, Rgb(1, 1, 1), 1));
    } else if (n == "cloud") {
        d.kind = ModelKind::Cloud;
        const Vec3 puffs[5] = {{0, 0, 0}, {0.3f, 0.05f, 0.1f}, {-0.3f, 0.02f, -0.05f}, {0.1f, 0.15f, -0.2f},
                               {-0.1f, -0.05f, 0.25f}};
        for (const Vec3& o : puffs) AddSphere(d.mesh, P(o, {0.55f, 0.35f, 0.5f}, Rgb(1, 1, 1), 1), 10, 6);
    } else if (n == "turret") {
        d.kind = ModelKind::Prop;
        d.variant = "turret";
        AddCylinder(d.mesh, P({0, 0, 0}, {1.3f, 1.2f, 1.3f}, kStone, 0.5f));
        // Turrets stand on their own post down to the ground.
        AddCylinder(d.mesh, P({0, -5.0f, 0}, {0.25f, 10.0f, 0.25f}, kWood, 0), 6);
        AddCone(d.mesh, P({0, 1.0f, 0}, {1.5f, 0.8f, 1.5f}, Rgb(1, 1, 1), 1));
    } else {
        d.kind = ModelKind::Prop;
        AddBox(d.mesh, P({0, 0, 0}, {1, 1, 1}, Rgb(1, 1, 1), 1));
    }
    return d;
}

void MeshLibrary::AddLooks(const std::vector<ModelLook>& looks) {
    // A name that has been built already keeps its model, so a new look for it is ignored. Until
    // then a later look for the same mesh replaces the earlier one.
    for (const ModelLook& look : looks)
        if (!index_.count(look.mesh)) looks_[look.mesh] = look;
}

const ModelLook* MeshLibrary::LookOf(std::string_view meshName) const {
    auto it = looks_.find(meshName);
    return it == looks_.end() ? nullptr : &it->second;
}

// Does not fail on an unknown name: BuildModel falls back to a plain box, and that result is kept
// too, even if a look for the name arrives later. Models are appended, so indices already handed
// out still refer to the same ones.
int MeshLibrary::Find(std::string_view meshName) {
    auto it = index_.find(meshName);
    if (it != index_.end()) return it->second;
    models_.push_back(BuildModel(meshName, LookOf(meshName)));
    int i = static_cast<int>(models_.size() - 1);
    index_.emplace(std::string(meshName), i);
    return i;
}

// Expects an index from Find, and does not check its range. The far model gets no entry in index_,
// so Find goes on returning the detailed one. Kinds other than units map to themselves, and that
// answer is remembered as well.
int MeshLibrary::FarDetail(int model) {
    if (auto it = far_.find(model); it != far_.end()) return it->second;
    int result = model;
    if (models_[static_cast<std::size_t>(model)].kind == ModelKind::Unit) {
        // This reference points into models_, which may move its elements when it grows. It is
        // used only while the new model is being built, before push_back adds it.
        const std::string& name = models_[static_cast<std::size_t>(model)].name;
        models_.push_back(BuildModel(name, LookOf(name), true));
        result = static_cast<int>(models_.size() - 1);
    }
    far_[model] = result;
    return result;
}

}  // namespace Tarnwick::Render
