#pragma once
// Rigid bodies, colliders and trigger detection. Overlaps are found after the
// bodies move in a physics step, recorded in a fixed order, and turned into
// OnTriggerEnter calls once the step's solver work is done.
#include <array>
#include <cstdint>
#include <vector>

#include "Component.h"
#include "GameObject.h"
#include "Math.h"

namespace Tarnwick::Platform {

class Rigidbody;
class PhysicsWorld;

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody : public Component {
public:
    Vec3 velocity;
    float mass = 1.0f;
    bool useGravity = true;
    // Kinematic bodies are moved by their transform only.
    bool isKinematic = false;

    // Applied at the next physics step: a force changes velocity by F·dt/m.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);

protected:
    void OnAttached() override;
    void OnDetached() override;

private:
    friend class PhysicsWorld;
    Vec3 pendingForce_;
    Vec3 pendingVelocity_;
    std::size_t worldIndex_ = 0;
};

struct WorldShape;

class Collider : public Component {
public:
    enum class Shape { Sphere, Box, Capsule };
    explicit Collider(Shape shape) : shape_(shape) {}

    bool isTrigger = false;
    Vec3 center;

    Shape shape() const { return shape_; }
    // World-space axis-aligned bounds.
    virtual Bounds bounds() const = 0;
    // The body this collider moves with: its own object's or the nearest parent's.
    Rigidbody* attachedRigidbody() const;
    std::uint32_t id() const { return id_; }
    // Shape test only; callers have checked the bounds.
    bool ShapesOverlap(const Collider& other) const;
    WorldShape worldShape() const;

protected:
    void OnAttached() override;
    void OnDetached() override;

private:
    friend class PhysicsWorld;
    Shape shape_;
    std::uint32_t id_ = 0;
    std::size_t worldIndex_ = 0;
    mutable Rigidbody* cachedBody_ = nullptr;
    mutable std::uint64_t cachedBodyVersion_ = 0;
};

// A collider's shape in world space. Sphere: centre a, radius. Capsule: inner
// segment a–b, radius. Box: centre a, half extents b, rotation.
struct WorldShape {
    Collider::Shape shape = Collider::Shape::Sphere;
    Vec3 a, b;
    Quat rotation;
    float radius = 0;
    Bounds bounds() const;
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    float radius = 0.5f;
    Vec3 worldCenter() const;
    float worldRadius() const;
    Bounds bounds() const override;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    Vec3 size = Vec3::one();
    Bounds bounds() const override;
};

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 x, 1 y, 2 z
    // End points of the inner segment and the radius, in world space.
    void WorldSegment(Vec3& a, Vec3& b, float& r) const;
    Bounds bounds() const override;
};

// Exact overlap test between two colliders.
bool Overlaps(const Collider& a, const Collider& b);
// The same test on shapes already in world space; the order of the two
// arguments is part of the result's rounding, so callers keep it fixed.
bool ShapesMeet(const WorldShape& a, const WorldShape& b);

class PhysicsWorld {
public:
    enum class Broadphase { Grid, AllPairs };

    Vec3 gravity{0, -9.81f, 0};
    Broadphase broadphase = Broadphase::Grid;
    // Edge of a grid cell. Each trigger looks through the cells its bounds
    // cover: about the typical trigger radius suits dense crowds, two to three
    // times it sparse ones. The pairs found do not depend on it.
    float cellSize = 8.0f;

    // Both take layers 0..31 and throw std::out_of_range for any other, changing nothing.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int a, int b) const { return Meets(CheckedLayer(a), CheckedLayer(b)); }

    // Integrates bodies and records new trigger overlaps.
    void Step(float dt);
    // Delivers the overlaps recorded by Step as OnTriggerEnter calls.
    void DispatchTriggers();

    // Colliders whose bounds and shape overlap a sphere (the layer mask selects layers).
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, std::uint32_t layerMask = ~0u,
                                         bool includeTriggers = true) const;

    std::size_t colliderCount() const;
    // Bodies or parents changed: attached bodies must be looked up again.
    void InvalidateBodies() { ++bodiesVersion_; }
    std::uint64_t bodiesVersion() const { return bodiesVersion_; }
    std::size_t overlapCount() const { return overlaps_.size(); }

private:
    friend class Rigidbody;
    friend class Collider;
    void Add(Rigidbody* b);
    void Remove(Rigidbody* b);
    void Add(Collider* c);
    void Remove(Collider* c);
    void Integrate(float dt);
    // Removal leaves a hole; holes are closed before the next step, keeping order.
    void Compact();
    // Fills pairs_ with the overlapping pairs of entries_, sorted.
    void FindOverlaps();

    struct Entry {
        Collider* collider;
        std::uint32_t id;
        Rigidbody* body;
        Bounds bounds;
        WorldShape shape;
        int layer;
        bool trigger;
    };
    // Entry indices, lower first; entries are in id order, so this order is the key order.
    struct Pair {
        std::uint32_t lo, hi;
    };
    bool Meets(int a, int b) const { return (matrix_[static_cast<std::size_t>(a)] >> b) & 1u; }
    bool Interacts(const Entry& a, const Entry& b) const;
    void Consider(std::uint32_t i, std::uint32_t j);

    // Entries by the x/z cells their bounds cover: a dense array of cells over
    // the covered rectangle, or hash buckets when that rectangle is mostly empty.
    struct CellItem {
        Bounds bounds;
        std::int32_t cx, cz;  // the cell
        std::int32_t x0, z0;  // lowest cell of the entry's bounds
        std::uint32_t entry;
        std::uint32_t layerBit;
    };
    struct CellGrid {
        std::vector<CellItem> items, sorted;
        std::vector<std::uint32_t> slotStart, fill;
        std::uint32_t layers = 0;  // layers of the entries held
        std::uint32_t largestSlot = 0;
        bool dense = false;
        std::int32_t minX = 0, minZ = 0, maxX = -1, maxZ = -1;
        std::int64_t depth = 0;  // cells along z in the dense array
        int shift = 64;          // hash: the top bits of a multiplicative hash
        void Clear() { items.clear(); layers = 0; }
        void Build();
        std::size_t SlotOf(std::int32_t x, std::int32_t z) const;
    };
    void Query(const Entry& t, std::uint32_t ti, const CellGrid& grid, bool triggersAbove);

    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::uint32_t nextId_ = 1;
    std::uint64_t bodiesVersion_ = 1;
    bool holes_ = false;
    std::array<std::uint32_t, 32> matrix_ = [] {
        std::array<std::uint32_t, 32> m{};
        m.fill(~0u);
        return m;
    }();
    // Sorted pair keys (lower id in the high half) overlapping after the last step.
    std::vector<std::uint64_t> overlaps_;
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> entered_;
    // Per-step work space, kept to avoid allocations.
    std::vector<Entry> entries_;
    std::vector<std::int32_t> cellRange_;  // x0, x1, z0, z1 per entry
    CellGrid solids_, triggers_;
    std::vector<std::uint32_t> oversizedSolids_, oversizedTriggers_, triggerList_, candidates_;
    std::vector<Bounds> allBounds_;
    std::vector<Pair> pairs_, pairScratch_;
    std::vector<std::uint32_t> counts_;
    std::vector<std::uint64_t> scratch_;
};

}  // namespace Tarnwick::Platform
