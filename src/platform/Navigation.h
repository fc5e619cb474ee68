#pragma once
// Navigation: a Detour mesh built from the battlefield at load, and one
// DetourCrowd per scene that steers every agent.
//
// The crowd steps in the frame loop's system phase (after Update and timed
// calls), so destinations set in Update are served the same frame. The crowd's
// path queue serves at most 8 full path searches per update; agents beyond that
// walk a short first path and get their full path over the next frames
// (pathPending stays true meanwhile).
//
// Agents own the position of their object: each frame the transform is set to
// the agent's point on the mesh surface, and a non-kinematic body on the object
// has its velocity cleared before each physics step so gravity cannot pull it
// through the ground. Moving the transform by hand teleports the agent (as Warp).
//
// Install the system before agents are enabled: an agent joins the crowd when
// it is enabled, and one enabled in a scene without the system stays off the mesh
// until it is enabled again.
//
// Obstacles: the battlefield's boxes and base footprints are baked into the
// mesh (no carving at run time). A NavMeshObstacle component joins the crowd as
// a stationary disc that agents steer around; an obstacle on an object whose
// agent is enabled is left out, since the agent already occupies the crowd.
#include <cstdint>
#include <memory>
#include <vector>

#include "Battlefield.h"
#include "Component.h"
#include "Math.h"
#include "Scene.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
struct dtCrowdAgentParams;

namespace Tarnwick::Platform {

class NavMeshAgent;
class NavMeshObstacle;

// A walkable mesh. Queries run on the main thread.
class NavMesh {
public:
    // Throws std::runtime_error if Recast or Detour fails.
    static std::shared_ptr<NavMesh> Build(const Battlefield& battlefield);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    dtNavMesh* detour() const { return mesh_; }
    dtNavMeshQuery* query() const { return query_; }
    const NavMeshBuildSettings& settings() const { return settings_; }
    int polygonCount() const { return polygons_; }
    Bounds bounds() const { return bounds_; }

    // Nearest point on the mesh within maxDistance (horizontally) of p.
    bool SamplePosition(Vec3 p, Vec3& hit, float maxDistance) const;
    // Corner points of the shortest path; false if either end is off the mesh.
    bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;
    // Polygon and point for a destination: searches wider boxes until one hits.
    std::uint32_t FindNearest(Vec3 p, Vec3& nearest, float maxHorizontal = 64.0f) const;

private:
    NavMesh() = default;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    NavMeshBuildSettings settings_;
    int polygons_ = 0;
    Bounds bounds_;
};

// A crowd slot checked by generation: reads invalid once the slot is freed,
// even when the crowd reuses the index for another agent.
struct CrowdAgentId {
    std::uint32_t index = 0xffffffffu;
    std::uint32_t generation = 0;
    bool operator==(const CrowdAgentId&) const = default;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

// Applies the avoidance sampling presets of each quality to a crowd.
void ConfigureCrowdAvoidance(dtCrowd& crowd);
// Crowd update flags and avoidance preset index for a quality.
std::uint8_t CrowdUpdateFlags(AvoidanceQuality quality);
std::uint8_t CrowdAvoidanceType(AvoidanceQuality quality);

class NavigationSystem : public SceneSystem {
public:
    NavigationSystem(std::shared_ptr<const NavMesh> mesh, CrowdSettings settings = {});
    ~NavigationSystem() override;

    // Adds the system to the scene unless it has one; returns the scene's system.
    static NavigationSystem& Install(Scene& scene, std::shared_ptr<const NavMesh> mesh, CrowdSettings settings = {});

    void FixedStep(float dt) override;
    void FrameUpdate(float dt) override;

    AvoidanceQuality avoidanceQuality() const { return settings_.avoidanceQuality; }
    void SetAvoidanceQuality(AvoidanceQuality quality);

    const NavMesh& navMesh() const { return *mesh_; }
    const CrowdSettings& settings() const { return settings_; }
    bool IsValid(CrowdAgentId id) const;
    // Agents and obstacles currently in the crowd.
    int crowdAgentCount() const;
    std::size_t agentCount() const { return agents_.size(); }

private:
    friend class NavMeshAgent;
    friend class NavMeshObstacle;
    CrowdAgentId AddToCrowd(Vec3 position, const dtCrowdAgentParams& params);
    void RemoveFromCrowd(CrowdAgentId& id);
    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    void Register(NavMeshObstacle& obstacle);
    void Unregister(NavMeshObstacle& obstacle);
    void SyncObstacles();
    dtCrowd& crowd() { return *crowd_; }

    std::shared_ptr<const NavMesh> mesh_;
    CrowdSettings settings_;
    dtCrowd* crowd_ = nullptr;
    std::vector<std::uint32_t> generations_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshObstacle*> obstacles_;
};

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;  // degrees per second
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;
    float baseOffset = 0.0f;
    // Halts the agent on its path; clearing it resumes towards the destination.
    bool isStopped = false;
    bool updatePosition = true;
    bool updateRotation = true;

    // False when the agent is not on the mesh or the point has no mesh nearby.
    bool SetDestination(Vec3 target);
    Vec3 destination() const { return hasDestination_ ? destination_ : transform().position(); }
    void ResetPath();
    // Moves the agent to the mesh point nearest to position, keeping its destination.
    bool Warp(Vec3 position);

    Vec3 velocity() const;
    Vec3 desiredVelocity() const;
    Vec3 nextPosition() const;
    // Along the path corners to the end of the path; 0 without a path.
    float remainingDistance() const;
    bool hasPath() const;
    bool pathPending() const;
    NavMeshPathStatus pathStatus() const;
    bool isOnNavMesh() const;
    CrowdAgentId crowdId() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnDetached() override;

private:
    friend class NavigationSystem;
    void Join();
    void Leave();
    void FillParams(dtCrowdAgentParams& p) const;
    bool ParamsChanged() const;
    float EffectiveSpeed() const;
    void RequestTarget();
    void AfterCrowdUpdate(float dt);
    void BeforeCrowdUpdate();

    NavigationSystem* system_ = nullptr;
    std::size_t slot_ = 0;
    CrowdAgentId id_;
    bool hasDestination_ = false;
    Vec3 destination_;
    Vec3 target_;  // destination projected on the mesh
    std::uint32_t targetRef_ = 0;
    bool arrived_ = false;
    bool stoppedApplied_ = false;
    Vec3 lastWritten_;
    Ref<Rigidbody> body_;  // the body the agent holds on the ground; looked up until found
    float appliedParams_[4] = {-1, -1, -1, -1};
    AvoidanceQuality appliedQuality_ = AvoidanceQuality::None;
};

class NavMeshObstacle : public Component {
public:
    enum class Shape { Capsule, Box };
    Shape shape = Shape::Capsule;
    Vec3 center;
    Vec3 size = Vec3::one();  // box size
    float radius = 0.5f;      // capsule radius
    float height = 2.0f;
    // Run-time carving is not built: carving obstacles are expected to be baked
    // footprints of the battlefield and act as discs in the crowd like the rest.
    bool carving = false;

    bool inCrowd() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnDetached() override;

private:
    friend class NavigationSystem;
    float footprintRadius() const;
    NavigationSystem* system_ = nullptr;
    std::size_t slot_ = 0;
    CrowdAgentId id_;
    Ref<NavMeshAgent> agent_;  // the object's agent; looked up until found
    std::uint32_t placedRef_ = 0;
    Vec3 placedFrom_, placedAt_;
};

}  // namespace Tarnwick::Platform
