/*
 * Bakes a walkable mesh with Recast from flat ground cut by boxes, then moves agents over it with
 * a Detour crowd. The system owns the crowd and holds plain pointers to registered agents and
 * obstacles, which sign up when enabled and leave when disabled. In each FrameUpdate the
 * components push their changes into the crowd, obstacles are pinned in place, the crowd steps,
 * and the results go back to the transforms. Crowd slots are reused, so an id carries a generation
 * and must pass IsValid before its index is used.
 */
#include "Navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Log.h"
#include "Physics.h"

namespace Tarnwick::Platform {

// With Detour's 64-bit reference option, FindNearest's return value and the refs stored by agents
// would lose their upper bits.
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t), "agent code keeps polygon refs in 32 bits");

namespace {

// Smallest distance that counts as arrival, so an agent with a stoppingDistance of 0 can still
// finish without hitting the exact point.
constexpr float kArriveDistance = 0.1f;
// Detour's default filter passes a polygon only if it has a flag bit set; with flags of 0 the
// queries would find nothing.
constexpr std::uint16_t kWalkableFlag = 1;

Vec3 V(const float* p) { return {p[0], p[1], p[2]}; }
void Copy(float* out, Vec3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
// Ignores height, so settling under gravity or a baseOffset does not register as movement.
float HorizontalDistance(Vec3 a, Vec3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

const dtQueryFilter& DefaultFilter() {
    static const dtQueryFilter filter;
    return filter;
}

// One overload per Recast type lets a single deleter serve them all, and a throw halfway through
// Build still frees the earlier stages.
struct RcDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RcPtr = std::unique_ptr<T, RcDeleter>;

[[noreturn]] void BuildFailed(const char* step) {
    throw std::runtime_error(std::string("navigation mesh: ") + step + " failed");
}

}  // namespace

// ---------------------------------------------------------------- NavMesh

std::shared_ptr<NavMesh> NavMesh::Build(const Battlefield& bf) {
    const NavMeshBuildSettings& s = bf.navMesh;
    rcContext ctx(false);
    const Bounds ground = bf.groundBounds();
    const float groundY = bf.groundCenter.y;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // World sizes become whole cells. Height and radius round up and climb rounds down, so the
    // voxel agent is never smaller or more able than the real one. A radius of 0.5 with cells of
    // 0.3 becomes 2 cells, or 0.6.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    // The settings give the side of a square in cells while Recast wants an area, so 8 becomes 64.
    cfg.minRegionArea = static_cast<int>(s.minRegionSize * s.minRegionSize);
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionSize * s.mergeRegionSize);
    cfg.maxVertsPerPoly = 6;
    // Recast accepts either 0, which turns height sampling off, or at least 0.9 of a cell.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    // Span tops round up to whole cells: put the ground just under a cell boundary
    // so that the mesh surface lies on it rather than up to a cell height above.
    const float below = (std::ceil(1.0f / cfg.ch) - 0.01f) * cfg.ch;
    // With a cell height of 0.25, below is 3.99 * 0.25 = 0.9975. The ground then sits 3.99 cells
    // above the floor of the grid, rounds up to 4, and the mesh ends only 0.0025 above it.
    const float bmin[3] = {ground.min.x, groundY - below, ground.min.z};
    const float bmax[3] = {ground.max.x, groundY + s.agentHeight + 1.0f, ground.max.z};
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Widened before multiplying, because the product of two large ints could overflow and slip
    // past the limit. With cells of 0.25 the limit is a square of 1024 units.
    if (static_cast<long long>(cfg.width) * cfg.height > 4096LL * 4096LL)
        throw std::runtime_error("navigation mesh: ground too large for the cell size");

    RcPtr<rcHeightfield> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        BuildFailed("heightfield");
    // The ground quad, wound so that its normal points up.
    const float verts[12] = {ground.min.x, groundY, ground.min.z, ground.min.x, groundY, ground.max.z,
                             ground.max.x, groundY, ground.max.z, ground.max.x, groundY, ground.min.z};
    const int tris[6] = {0, 1, 2, 0, 2, 3};
    // The ground is flat by construction, so both triangles are marked walkable without a slope
    // test.
    const unsigned char areas[2] = {RC_WALKABLE_AREA, RC_WALKABLE_AREA};
    if (!rcRasterizeTriangles(&ctx, verts, 4, tris, areas, 2, *hf, cfg.walkableClimb)) BuildFailed("rasterize");
    // These filters work on the spans of the heightfield, so they have to run before it is turned
    // into the compact form.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        BuildFailed("compact heightfield");
    // The later stages read only the compact form, so this memory is released before they allocate
    // more.
    hf.reset();

    // Boxes that reach into the walking band cut the ground; erosion then keeps
    // agent centres one radius away from them and from the ground's edge.
    auto cut = [&](const BattlefieldBox& box) {
        float bottom = box.center.y - box.size.y * 0.5f, top = box.center.y + box.size.y * 0.5f;
        // A box blocks only if it overlaps the height an agent takes up. With ground at 0 and an
        // agent of height 2, a box from 2 to 3 is walked under, and one from 1.5 to 3 cuts.
        if (top <= groundY || bottom >= groundY + s.agentHeight) return;
        float xz[8];
        box.FootprintCorners(xz);
        float poly[12];
        // Spreads x, z pairs into x, y, z triples: corner 1 moves from xz[2] and xz[3] to poly[3]
        // and poly[5]. The corners must follow the outline, or the marked shape would cross
        // itself.
        for (int i = 0; i < 4; ++i) {
            poly[i * 3] = xz[i * 2];
            poly[i * 3 + 1] = groundY;
            poly[i * 3 + 2] = xz[i * 2 + 1];
        }
        // Marks over the full height of the grid, so the ground span is hit wherever rounding has
        // put it.
        rcMarkConvexPolyArea(&ctx, poly, 4, bmin[1], bmax[1], RC_NULL_AREA, *chf);
    };
    for (const auto& b : bf.bases) cut(b);
    for (const auto& o : bf.obstacles) cut(o);

    // Must follow the cuts, since erosion shrinks the walkable area only from edges that already
    // exist.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) BuildFailed("erosion");
    // The region step grows its areas from this distance field and fails without it. Its border
    // size of 0 suits a single tile with no neighbours.
    if (!rcBuildDistanceField(&ctx, *chf)) BuildFailed("distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) BuildFailed("regions");

    RcPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        BuildFailed("contours");
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) BuildFailed("polygon mesh");
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        BuildFailed("detail mesh");
    // Recast reports success for an empty result, for instance when boxes cover all the ground, so
    // this case needs its own test.
    if (pmesh->npolys == 0) throw std::runtime_error("navigation mesh: no walkable ground left");

    for (int i = 0; i < pmesh->npolys; ++i) {
        // Recast's walkable marker is replaced by area 0, the index under which Detour's filter
        // looks up the travel cost.
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
        pmesh->flags[i] = kWalkableFlag;
    }

    // The parameters only borrow the Recast arrays; dtCreateNavMeshData packs them into its own
    // block, so both meshes may be freed when Build returns.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes the agent's size in world units here, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) BuildFailed("Detour data");

    // Held by a shared_ptr from this point, so a later throw runs the destructor and releases what
    // has been attached.
    std::shared_ptr<NavMesh> out(new NavMesh());
    out->settings_ = s;
    out->polygons_ = pmesh->npolys;
    out->bounds_ = {V(pmesh->bmin), V(pmesh->bmax)};
    out->mesh_ = dtAllocNavMesh();
    if (!out->mesh_) {
        dtFree(data);
        BuildFailed("Detour allocation");
    }
    // The flag makes the mesh free the data together with its tile. That handover happens only on
    // success, so a failed init leaves the block to be freed here.
    if (dtStatusFailed(out->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        BuildFailed("Detour init");
    }
    out->query_ = dtAllocNavMeshQuery();
    // The search may use up to 2048 nodes; a route that needs more comes back as a partial path.
    if (!out->query_ || dtStatusFailed(out->query_->init(out->mesh_, 2048))) BuildFailed("Detour query");
    return out;
}

NavMesh::~NavMesh() {
    // The query refers to the mesh, so it goes first.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

// Returns 0 when no polygon is found and then leaves nearest as it was.
std::uint32_t NavMesh::FindNearest(Vec3 p, Vec3& nearest, float maxHorizontal) const {
    float c[3];
    Copy(c, p);
    // Small boxes first: the nearest polygon of a wide box may lie behind a wall.
    for (float h : {2.0f, 8.0f, maxHorizontal}) {
        // A limit of 4 searches at 2, then at 4, and stops; a limit of 1 searches once.
        h = std::min(h, maxHorizontal);
        // These are half sizes. The vertical one never drops below 4, so a point well above or
        // below the surface is still matched.
        const float ext[3] = {h, std::max(4.0f, h * 0.5f), h};
        dtPolyRef ref = 0;
        float pt[3];
        // An empty box also counts as success in Detour and is told apart only by a ref of 0.
        if (dtStatusSucceed(query_->findNearestPoly(c, ext, &DefaultFilter(), &ref, pt)) && ref) {
            nearest = V(pt);
            return ref;
        }
        if (h >= maxHorizontal) break;
    }
    return 0;
}

bool NavMesh::SamplePosition(Vec3 p, Vec3& hit, float maxDistance) const {
    float c[3];
    Copy(c, p);
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(query_->findNearestPoly(c, ext, &DefaultFilter(), &ref, pt)) || !ref) return false;
    // The search box reaches further at its corners than the permitted distance: with a limit of
    // 2, an offset of (2, 0, 2) is 2.83 away and is refused.
    if (Vec3::Distance(V(pt), p) > maxDistance) return false;
    hit = V(pt);
    return true;
}

// Gives the corner points from start to end. True means that a path exists, not that it reaches
// the goal: a blocked goal gives the way to the closest point found. On failure corners is empty.
bool NavMesh::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
    corners.clear();
    Vec3 a, b;
    // The start is searched at most 4 units sideways, while the goal uses FindNearest's default
    // reach.
    dtPolyRef ra = FindNearest(from, a, 4.0f), rb = FindNearest(to, b);
    if (!ra || !rb) return false;
    // Limits both the polygons and the corners; a longer route is cut off at the last one that
    // fits.
    constexpr int kMax = 256;
    dtPolyRef path[kMax];
    int n = 0;
    float fa[3], fb[3];
    Copy(fa, a);
    Copy(fb, b);
    if (dtStatusFailed(query_->findPath(ra, rb, fa, fb, &DefaultFilter(), path, &n, kMax)) || n == 0) return false;
    float straight[kMax * 3];
    int ns = 0;
    // The path ended short of the goal's polygon, so the end point is moved onto the last polygon
    // reached.
    if (path[n - 1] != rb) query_->closestPointOnPoly(path[n - 1], fb, fb, nullptr);
    if (dtStatusFailed(query_->findStraightPath(fa, fb, path, n, straight, nullptr, nullptr, &ns, kMax))) return false;
    for (int i = 0; i < ns; ++i) corners.push_back(V(&straight[i * 3]));
    return true;
}

// ---------------------------------------------------------------- crowd presets

void ConfigureCrowdAvoidance(dtCrowd& crowd) {
    dtObstacleAvoidanceParams p;
    // Starts from Detour's own preset so that the fields not set below keep valid values.
    std::memcpy(&p, crowd.getObstacleAvoidanceParams(0), sizeof(p));
    p.velBias = 0.5f;
    p.adaptiveDivs = 5;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 1;
    crowd.setObstacleAvoidanceParams(0, &p);  // low
    p.adaptiveDepth = 2;
    // p carries over from one preset to the next, so medium keeps the 5 divisions and 2 rings set
    // for low. Reordering these calls changes the presets, and the indexes must match
    // CrowdAvoidanceType.
    crowd.setObstacleAvoidanceParams(1, &p);  // medium
    p.adaptiveDivs = 7;
    p.adaptiveRings = 3;
    p.adaptiveDepth = 3;
    crowd.setObstacleAvoidanceParams(2, &p);  // high
}

// Without avoidance, agents still keep apart through separation and the crowd's collision
// handling; they just do not steer around each other in advance.
std::uint8_t CrowdUpdateFlags(AvoidanceQuality q) {
    std::uint8_t f = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    if (q != AvoidanceQuality::None) f |= DT_CROWD_OBSTACLE_AVOIDANCE;
    return f;
}

std::uint8_t CrowdAvoidanceType(AvoidanceQuality q) {
    switch (q) {
        // None needs a valid index too, although its cleared flag keeps the preset from being
        // used.
        case AvoidanceQuality::None:
        case AvoidanceQuality::Low: return 0;
        case AvoidanceQuality::Medium: return 1;
        case AvoidanceQuality::High: return 2;
    }
    return 0;
}

// ---------------------------------------------------------------- NavigationSystem

NavigationSystem::NavigationSystem(std::shared_ptr<const NavMesh> mesh, CrowdSettings settings)
    : mesh_(std::move(mesh)), settings_(settings) {
    if (!mesh_) throw std::invalid_argument("NavigationSystem needs a navigation mesh");
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(settings_.maxAgents, settings_.maxAgentRadius, mesh_->detour())) {
        // A destructor does not run for an object whose constructor throws, so the crowd is
        // released by hand.
        dtFreeCrowd(crowd_);
        throw std::runtime_error("navigation: crowd initialisation failed");
    }
    ConfigureCrowdAvoidance(*crowd_);
    // One counter per crowd slot. RemoveFromCrowd raises it, so ids given out earlier for that
    // slot stop matching.
    generations_.assign(static_cast<std::size_t>(settings_.maxAgents), 1u);
}

NavigationSystem::~NavigationSystem() {
    // Components may outlive the system. With system_ cleared, their later disable or detach
    // returns at once instead of reaching into a freed crowd.
    for (NavMeshAgent* a : agents_) {
        a->system_ = nullptr;
        a->id_ = {};
    }
    for (NavMeshObstacle* o : obstacles_) {
        o->system_ = nullptr;
        o->id_ = {};
    }
    dtFreeCrowd(crowd_);
}

NavigationSystem& NavigationSystem::Install(Scene& scene, std::shared_ptr<const NavMesh> mesh,
                                            CrowdSettings settings) {
    // A scene keeps its first system: a second call returns it and ignores the new mesh and
    // settings.
    if (auto* s = scene.GetSystem<NavigationSystem>()) return *s;
    return scene.AddSystem<NavigationSystem>(std::move(mesh), settings);
}

// Agents notice the change in ParamsChanged and send new parameters on the next frame.
void NavigationSystem::SetAvoidanceQuality(AvoidanceQuality quality) { settings_.avoidanceQuality = quality; }

// An id for slot 3, generation 1, fails once that agent is removed, because the slot then stands
// at 2, even if another agent has moved in.
bool NavigationSystem::IsValid(CrowdAgentId id) const {
    if (id.index >= generations_.size() || generations_[id.index] != id.generation) return false;
    return crowd_->getAgent(static_cast<int>(id.index))->active;
}

// Obstacles are counted as well, since they take crowd slots too.
int NavigationSystem::crowdAgentCount() const {
    int n = 0;
    for (std::size_t i = 0; i < generations_.size(); ++i)
        if (crowd_->getAgent(static_cast<int>(i))->active) ++n;
    return n;
}

CrowdAgentId NavigationSystem::AddToCrowd(Vec3 position, const dtCrowdAgentParams& params) {
    float p[3];
    Copy(p, position);
    int idx = crowd_->addAgent(p, &params);
    // A component that gets no slot stays registered with an id that fails IsValid, and the frame
    // steps skip it.
    if (idx < 0) {
        Log::Warning("navigation: the crowd is full (" + std::to_string(settings_.maxAgents) + " agents)");
        return {};
    }
    return {static_cast<std::uint32_t>(idx), generations_[static_cast<std::size_t>(idx)]};
}

void NavigationSystem::RemoveFromCrowd(CrowdAgentId& id) {
    if (IsValid(id)) {
        crowd_->removeAgent(static_cast<int>(id.index));
        // Raised only for a valid id, so a second removal through an old copy cannot invalidate
        // the slot's next user.
        ++generations_[id.index];
    }
    id = {};
}

void NavigationSystem::Register(NavMeshAgent& a) {
    a.slot_ = agents_.size();
    agents_.push_back(&a);
}

// Fills the gap with the last entry instead of shifting the rest: removing A from A, B, C leaves
// C, B, and C takes over slot 0. This changes the order and the size, so it must not run while the
// list is being walked.
void NavigationSystem::Unregister(NavMeshAgent& a) {
    if (a.slot_ >= agents_.size() || agents_[a.slot_] != &a) return;
    agents_[a.slot_] = agents_.back();
    agents_[a.slot_]->slot_ = a.slot_;
    agents_.pop_back();
}

void NavigationSystem::Register(NavMeshObstacle& o) {
    o.slot_ = obstacles_.size();
    obstacles_.push_back(&o);
}

void NavigationSystem::Unregister(NavMeshObstacle& o) {
    if (o.slot_ >= obstacles_.size() || obstacles_[o.slot_] != &o) return;
    obstacles_[o.slot_] = obstacles_.back();
    obstacles_[o.slot_]->slot_ = o.slot_;
    obstacles_.pop_back();
}

// The crowd alone moves these bodies. Clearing the velocity before physics keeps pushes and
// gravity from building up and carrying them off their crowd position.
void NavigationSystem::FixedStep(float /*dt*/) {
    for (NavMeshAgent* a : agents_) {
        if (!a->updatePosition || !IsValid(a->id_)) continue;
        // Looked up again while the handle is empty, so a body added after the agent is still
        // found.
        if (!a->body_) a->body_ = a->GetComponent<Rigidbody>();
        if (Rigidbody* body = a->body_.get(); body && !body->isKinematic) body->velocity = {};
    }
}

// Keeps one immobile crowd agent per obstacle, so that moving agents steer around it without the
// mesh being rebuilt.
void NavigationSystem::SyncObstacles() {
    for (NavMeshObstacle* o : obstacles_) {
        if (!o->agent_) o->agent_ = o->GetComponent<NavMeshAgent>();
        NavMeshAgent* agent = o->agent_.get();
        // An object with a running agent is already in the crowd; a second entry at the same place
        // would push against it. Once the agent is disabled, the obstacle takes over.
        bool wanted = !(agent && agent->isActiveAndEnabled() && agent->system_);
        if (!wanted) {
            RemoveFromCrowd(o->id_);
            continue;
        }
        Vec3 world = o->transform().TransformPoint(o->center);
        if (!IsValid(o->id_)) {
            // Zeroed parameters mean no speed and no steering flags, so the crowd does not drive
            // the obstacle itself.
            dtCrowdAgentParams p{};
            p.radius = o->footprintRadius();
            p.height = std::max(0.1f, o->shape == NavMeshObstacle::Shape::Box ? o->size.y * o->transform().lossyScale().y
                                                                              : o->height);
            p.collisionQueryRange = p.radius * 2.0f;
            p.pathOptimizationRange = p.radius * 2.0f;
            o->id_ = AddToCrowd(world, p);
            // Forces a surface search on the next frame; until then the place chosen by the crowd
            // stands.
            o->placedRef_ = 0;
            continue;
        }
        // The search is repeated only after a horizontal move of more than 0.001, which spares
        // resting obstacles a query per frame.
        if (!o->placedRef_ || HorizontalDistance(world, o->placedFrom_) > 1e-3f) {
            Vec3 q;
            o->placedRef_ = mesh_->FindNearest(world, q, 4.0f);
            o->placedFrom_ = world;
            o->placedAt_ = q;
            // Off the mesh there is nowhere to pin it, so it stays where the crowd has it and the
            // search is tried again next frame.
            if (!o->placedRef_) continue;
        }
        // Crowd collisions push obstacles too; put them back each frame.
        dtCrowdAgent* ag = crowd_->getEditableAgent(static_cast<int>(o->id_.index));
        // The corridor and npos must name the same place, or the crowd would move the obstacle
        // from the old one. Passing the address of x relies on x, y and z lying next to each
        // other.
        ag->corridor.reset(o->placedRef_, &o->placedAt_.x);
        Copy(ag->npos, o->placedAt_);
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        ag->state = DT_CROWDAGENT_STATE_WALKING;
    }
}

// The order matters: agents hand over moved bodies and new settings, obstacles are pinned at their
// current places, the crowd steps against both, and only then are the results written out.
void NavigationSystem::FrameUpdate(float dt) {
    // Game logic may disable agents only between updates, so the list is stable here.
    for (NavMeshAgent* a : agents_) a->BeforeCrowdUpdate();
    SyncObstacles();
    // With a dt of 0 the simulation stands still, but warps, halts and changed settings are still
    // taken in.
    if (dt > 0) crowd_->update(dt, nullptr);
    for (NavMeshAgent* a : agents_) a->AfterCrowdUpdate(dt);
}

// ---------------------------------------------------------------- NavMeshAgent

void NavMeshAgent::FillParams(dtCrowdAgentParams& p) const {
    // Join passes an uninitialised struct, so fields not named below must be cleared here.
    p = {};
    p.radius = radius;
    p.height = height;
    p.maxAcceleration = acceleration;
    p.maxSpeed = EffectiveSpeed();
    // Both ranges grow with the agent: a radius of 0.5 looks 6 units around for neighbours and 15
    // along its path.
    p.collisionQueryRange = radius * 12.0f;
    p.pathOptimizationRange = radius * 30.0f;
    p.separationWeight = 2.0f;
    AvoidanceQuality q = system_ ? system_->avoidanceQuality() : AvoidanceQuality::Medium;
    p.updateFlags = CrowdUpdateFlags(q);
    p.obstacleAvoidanceType = CrowdAvoidanceType(q);
    p.queryFilterType = 0;
    p.userData = const_cast<NavMeshAgent*>(this);
}

float NavMeshAgent::EffectiveSpeed() const {
    // The crowd slows down only at the very end of a path; brake so that the
    // agent comes to rest at the stopping distance rather than beyond it.
    if (stoppingDistance <= 0 || !hasDestination_ || arrived_ || !system_ || !system_->IsValid(id_)) return speed;
    const dtCrowdAgent* ag = system_->crowd().getAgent(static_cast<int>(id_.index));
    // Braking applies only once the end of the path is among the few corners the crowd looks
    // ahead. The test for 0 corners must come first, because the last flag is read at ncorners -
    // 1.
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0 ||
        !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        return speed;
    float left = remainingDistance() - stoppingDistance;
    // The speed from which the agent can just stop in the distance left: with an acceleration of 8
    // and 1 unit to go, the root of 16 gives 4.
    float allowed = std::sqrt(2.0f * acceleration * std::max(left, 0.0f));
    // The floor of 0.25 lets the agent creep over the last stretch; otherwise its speed would fade
    // to 0 just before the arrival distance.
    return std::min(speed, std::max(allowed, 0.25f));
}

bool NavMeshAgent::ParamsChanged() const {
    // Uses the braked speed, so parameters are sent again in each frame in which braking changes
    // it.
    const float now[4] = {EffectiveSpeed(), acceleration, radius, height};
    for (int i = 0; i < 4; ++i)
        if (now[i] != appliedParams_[i]) return true;
    return system_ && appliedQuality_ != system_->avoidanceQuality();
}

void NavMeshAgent::Join() {
    if (system_) return;
    system_ = scene().GetSystem<NavigationSystem>();
    // Without a system in the scene the agent stays idle, and joining is tried again only when it
    // is next enabled.
    if (!system_) return;
    system_->Register(*this);
    body_ = GetComponent<Rigidbody>();
    dtCrowdAgentParams p;
    FillParams(p);
    // baseOffset is the height of the transform above the mesh: it is taken off on the way into
    // the crowd and added on the way out.
    Vec3 pos = transform().position() - Vec3{0, baseOffset, 0};
    id_ = system_->AddToCrowd(pos, p);
    appliedParams_[0] = speed;
    appliedParams_[1] = acceleration;
    appliedParams_[2] = radius;
    appliedParams_[3] = height;
    appliedQuality_ = system_->avoidanceQuality();
    // BeforeCrowdUpdate compares against this; an old value would look like a moved body and cause
    // a warp.
    lastWritten_ = transform().position();
    hasDestination_ = false;
    arrived_ = false;
    stoppedApplied_ = false;
    if (system_->IsValid(id_)) {
        const dtCrowdAgent* ag = system_->crowd().getAgent(static_cast<int>(id_.index));
        // The crowd looks for the mesh only within about one agent size; a body
        // spawned a little inside a footprint still belongs on the mesh next to it.
        if (ag->state != DT_CROWDAGENT_STATE_WALKING && Warp(pos)) return;
        if (ag->state == DT_CROWDAGENT_STATE_WALKING && updatePosition) {
            // Snap onto the surface right away, so the first frame already stands on the mesh.
            Vec3 on = V(ag->npos) + Vec3{0, baseOffset, 0};
            transform().SetPosition(on);
            lastWritten_ = on;
        }
    }
}

void NavMeshAgent::Leave() {
    if (!system_) return;
    // The crowd slot is given up while system_ is still set. When disable and detach both call
    // this, the second call returns at the first test.
    system_->RemoveFromCrowd(id_);
    system_->Unregister(*this);
    system_ = nullptr;
    hasDestination_ = false;
    arrived_ = false;
    stoppedApplied_ = false;
    targetRef_ = 0;
}

void NavMeshAgent::OnEnable() { Join(); }
void NavMeshAgent::OnDisable() { Leave(); }
void NavMeshAgent::OnDetached() { Leave(); }

// Having a crowd slot is not enough: the crowd marks an agent invalid when it finds no polygon
// near it.
bool NavMeshAgent::isOnNavMesh() const {
    if (!system_ || !system_->IsValid(id_)) return false;
    return system_->crowd().getAgent(static_cast<int>(id_.index))->state != DT_CROWDAGENT_STATE_INVALID;
}

// Only queues the request; the crowd finds the path during later updates, and pathPending covers
// the wait.
void NavMeshAgent::RequestTarget() {
    if (!system_ || !system_->IsValid(id_) || !targetRef_) return;
    system_->crowd().requestMoveTarget(static_cast<int>(id_.index), targetRef_, &target_.x);
}

bool NavMeshAgent::SetDestination(Vec3 target) {
    if (!isOnNavMesh()) return false;
    Vec3 q;
    dtPolyRef ref = system_->navMesh().FindNearest(target, q);
    if (!ref) return false;
    // The limit is squared, so points within 0.001 of each other on the same polygon count as one
    // target.
    bool sameTarget = hasDestination_ && ref == targetRef_ && (q - target_).sqrMagnitude() < 1e-6f;
    // Keeps the point as asked for, while target_ holds the mesh point nearest to it.
    destination_ = target;
    hasDestination_ = true;
    // A halt resets the crowd's target; a released agent needs a new request.
    bool wasStopped = stoppedApplied_;
    if (!isStopped) stoppedApplied_ = false;
    bool resume = wasStopped && !isStopped;
    if (sameTarget) {
        // An agent that has already arrived stays put when the same target is set again.
        if (resume && !arrived_) RequestTarget();
        return true;
    }
    // Saved before it is overwritten, because the short-move test below measures from the old
    // target.
    Vec3 previous = target_;
    target_ = q;
    targetRef_ = ref;
    arrived_ = false;
    if (isStopped) return true;  // served when the agent is released
    if (resume) {
        RequestTarget();
        return true;
    }

    dtCrowd& crowd = system_->crowd();
    dtCrowdAgent* ag = crowd.getEditableAgent(static_cast<int>(id_.index));
    // Units re-aim every frame at targets that move a little: steer the existing
    // path instead of queueing a new search, or thousands of agents never get one.
    switch (ag->targetState) {
        case DT_CROWDAGENT_TARGET_VALID:
            // The distance is squared, so 4 means a move of less than 2 units.
            if (ref == ag->targetRef || (q - previous).sqrMagnitude() < 4.0f) {
                // A short move along the surface; a wall in between needs a real search.
                if (ag->corridor.moveTargetPosition(&q.x, system_->navMesh().query(),
                                                    crowd.getFilter(ag->params.queryFilterType)) &&
                    HorizontalDistance(V(ag->corridor.getTarget()), q) < 0.01f) {
                    // The crowd's own record must follow the corridor, or its next replan would
                    // head for the old target.
                    dtVcopy(ag->targetPos, ag->corridor.getTarget());
                    ag->targetRef = ag->corridor.getLastPoly();
                    return true;
                }
            }
            break;
        case DT_CROWDAGENT_TARGET_REQUESTING:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
            // Still queued for the same polygon: changing the point keeps the agent's place, where
            // a new request would start over.
            if (ref == ag->targetRef) {
                Copy(ag->targetPos, q);
                return true;
            }
            break;
        default: break;
    }
    // Reached when no path can be adjusted: there is no target yet, the last search failed, or the
    // move was too far or blocked.
    crowd.requestMoveTarget(static_cast<int>(id_.index), ref, &q.x);
    return true;
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    arrived_ = false;
    targetRef_ = 0;
    if (system_ && system_->IsValid(id_)) system_->crowd().resetMoveTarget(static_cast<int>(id_.index));
}

// Moves the agent inside its existing crowd slot, so its id stays valid. Returns false and changes
// nothing if no mesh is found near the position.
bool NavMeshAgent::Warp(Vec3 position) {
    if (!system_ || !system_->IsValid(id_)) return false;
    Vec3 q;
    dtPolyRef ref = system_->navMesh().FindNearest(position, q, 4.0f);
    if (!ref) return false;
    dtCrowd& crowd = system_->crowd();
    dtCrowdAgent* ag = crowd.getEditableAgent(static_cast<int>(id_.index));
    ag->corridor.reset(ref, &q.x);
    // The cached walls and, further down, the neighbours and corners belong to the old place and
    // would steer the agent wrongly for a step.
    ag->boundary.reset();
    ag->partial = false;
    Copy(ag->npos, q);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    ag->desiredSpeed = 0;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    ag->nneis = 0;
    ag->ncorners = 0;
    // Also revives an agent that the crowd had marked invalid for standing off the mesh.
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    if (hasDestination_ && !isStopped) {
        // A moved agent is no longer at its target, so it plans afresh from here.
        arrived_ = false;
        RequestTarget();
    } else {
        crowd.resetMoveTarget(static_cast<int>(id_.index));
    }
    if (updatePosition) {
        Vec3 on = q + Vec3{0, baseOffset, 0};
        transform().SetPosition(on);
        // Records the move as the agent's own, so the next frame does not take it for an outside
        // one.
        lastWritten_ = on;
    }
    return true;
}

Vec3 NavMeshAgent::velocity() const {
    if (!system_ || !system_->IsValid(id_)) return {};
    return V(system_->crowd().getAgent(static_cast<int>(id_.index))->vel);
}

Vec3 NavMeshAgent::desiredVelocity() const {
    if (!system_ || !system_->IsValid(id_)) return {};
    return V(system_->crowd().getAgent(static_cast<int>(id_.index))->dvel);
}

// With updatePosition off this runs ahead of the transform, and the caller decides how to follow
// it.
Vec3 NavMeshAgent::nextPosition() const {
    if (!system_ || !system_->IsValid(id_)) return transform().position();
    return V(system_->crowd().getAgent(static_cast<int>(id_.index))->npos) + Vec3{0, baseOffset, 0};
}

bool NavMeshAgent::pathPending() const {
    if (!hasDestination_ || !system_ || !system_->IsValid(id_) || stoppedApplied_) return false;
    unsigned char s = system_->crowd().getAgent(static_cast<int>(id_.index))->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshAgent::hasPath() const {
    if (!hasDestination_ || !system_ || !system_->IsValid(id_)) return false;
    // Arriving or halting resets the crowd's target, so the crowd's state alone would report no
    // path here.
    if (arrived_ || stoppedApplied_) return true;
    return system_->crowd().getAgent(static_cast<int>(id_.index))->targetState == DT_CROWDAGENT_TARGET_VALID;
}

// Until a search fails or ends on another polygon the answer is PathComplete, so it means little
// while pathPending is true.
NavMeshPathStatus NavMeshAgent::pathStatus() const {
    if (!hasDestination_ || !system_ || !system_->IsValid(id_)) return NavMeshPathStatus::PathInvalid;
    const dtCrowdAgent* ag = system_->crowd().getAgent(static_cast<int>(id_.index));
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) return NavMeshPathStatus::PathInvalid;
    if (ag->partial || (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getLastPoly() != targetRef_))
        return NavMeshPathStatus::PathPartial;
    return NavMeshPathStatus::PathComplete;
}

float NavMeshAgent::remainingDistance() const {
    if (!hasDestination_ || !system_ || !system_->IsValid(id_)) return 0;
    const dtCrowdAgent* ag = system_->crowd().getAgent(static_cast<int>(id_.index));
    Vec3 pos = V(ag->npos);
    // With no usable corners the straight line has to do, measured to the corridor's end if there
    // is a path and otherwise to the requested target.
    if (arrived_ || stoppedApplied_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0)
        return Vec3::Distance(pos, ag->targetState == DT_CROWDAGENT_TARGET_VALID ? V(ag->corridor.getTarget()) : target_);
    float d = 0;
    Vec3 prev = pos;
    for (int i = 0; i < ag->ncorners; ++i) {
        Vec3 c = V(&ag->cornerVerts[i * 3]);
        d += Vec3::Distance(prev, c);
        prev = c;
    }
    // The crowd keeps only the next few corners. Past the last one a straight line is added, so
    // far from the goal the result can be too short: corners 3 and 4 apart with 5 left give 12,
    // whatever bends lie beyond.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) d += Vec3::Distance(prev, V(ag->corridor.getTarget()));
    return d;
}

void NavMeshAgent::BeforeCrowdUpdate() {
    if (!system_->IsValid(id_)) return;
    dtCrowd& crowd = system_->crowd();
    const int idx = static_cast<int>(id_.index);
    // Heights are the mesh's business (bodies settle a little under gravity
    // between frames); a horizontal move is someone placing the body.
    if (updatePosition && HorizontalDistance(transform().position(), lastWritten_) > 1e-3f)
        Warp(transform().position() - Vec3{0, baseOffset, 0});
    if (ParamsChanged()) {
        dtCrowdAgentParams p;
        FillParams(p);
        crowd.updateAgentParameters(idx, &p);
        // Stores the braked speed that was sent, not speed itself; otherwise ParamsChanged would
        // stay true for as long as the agent brakes.
        appliedParams_[0] = p.maxSpeed;
        appliedParams_[1] = acceleration;
        appliedParams_[2] = radius;
        appliedParams_[3] = height;
        appliedQuality_ = system_->avoidanceQuality();
    }
    // Acts only when isStopped changes. A halt drops the crowd's target but keeps target_, from
    // which the release plans again.
    if (isStopped && !stoppedApplied_) {
        crowd.resetMoveTarget(idx);
        stoppedApplied_ = true;
    } else if (!isStopped && stoppedApplied_) {
        stoppedApplied_ = false;
        if (hasDestination_ && !arrived_) RequestTarget();
    }
}

void NavMeshAgent::AfterCrowdUpdate(float dt) {
    if (!system_->IsValid(id_)) return;
    dtCrowd& crowd = system_->crowd();
    const int idx = static_cast<int>(id_.index);
    const dtCrowdAgent* ag = crowd.getAgent(idx);
    // An agent off the mesh keeps its transform, since the crowd has no valid place for it.
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) return;
    Vec3 np = V(ag->npos);
    if (updatePosition) {
        Vec3 p = np + Vec3{0, baseOffset, 0};
        transform().SetPosition(p);
        lastWritten_ = p;
    }
    if (updateRotation && dt > 0) {
        Vec3 v{ag->vel[0], 0, ag->vel[2]};
        // Squared, so below a speed of 0.1 the facing is kept; the direction of so small a
        // velocity would jitter.
        if (v.sqrMagnitude() > 0.01f) {
            Quat want = Quat::LookRotation(v);
            // angularSpeed is in degrees per second: 120 with a dt of 0.02 turns at most 2.4
            // degrees. The velocity was flattened above, so the agent stays upright.
            transform().SetRotation(Quat::RotateTowards(transform().rotation(), want, angularSpeed * dt));
        }
    }
    if (!hasDestination_ || stoppedApplied_) return;
    // Arriving and walking back use different limits, so an agent does not flip between them. With
    // a stoppingDistance of 1 and a radius of 0.5 it arrives at 1 and turns back only beyond 1.6.
    if (!arrived_) {
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return;
        bool reachesEnd = ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
        if (reachesEnd && remainingDistance() <= std::max(stoppingDistance, kArriveDistance)) {
            // A partial path ends away from the requested point. Taking its real end as the target
            // keeps the walk-back test from sending the agent out again at once.
            target_ = V(ag->corridor.getTarget());
            crowd.resetMoveTarget(idx);
            arrived_ = true;
        }
    } else if (HorizontalDistance(np, target_) > stoppingDistance + radius + kArriveDistance) {
        // Pushed away after arriving: walk back.
        arrived_ = false;
        RequestTarget();
    }
}

// ---------------------------------------------------------------- NavMeshObstacle

float NavMeshObstacle::footprintRadius() const {
    Vec3 s = transform().lossyScale();
    if (shape == Shape::Box) {
        // The circle passes through the box's corners, so it covers the box at any turn around y:
        // a 3 by 4 box has halves of 1.5 and 2 and a radius of 2.5.
        float hx = size.x * std::fabs(s.x) * 0.5f, hz = size.z * std::fabs(s.z) * 0.5f;
        return std::sqrt(hx * hx + hz * hz);
    }
    // A circle cannot stretch, so the larger horizontal scale is used and the obstacle is never
    // too small.
    return radius * std::max(std::fabs(s.x), std::fabs(s.z));
}

bool NavMeshObstacle::inCrowd() const { return system_ && system_->IsValid(id_); }

// Only registers; the crowd slot is taken in the next SyncObstacles, once the place and any agent
// on the object are known.
void NavMeshObstacle::OnEnable() {
    if (system_) return;
    system_ = scene().GetSystem<NavigationSystem>();
    if (system_) system_->Register(*this);
}

void NavMeshObstacle::OnDisable() {
    if (!system_) return;
    // Needs system_ and must come before it is cleared, or the slot would stay occupied.
    system_->RemoveFromCrowd(id_);
    system_->Unregister(*this);
    system_ = nullptr;
}

void NavMeshObstacle::OnDetached() { OnDisable(); }

}  // namespace Tarnwick::Platform
