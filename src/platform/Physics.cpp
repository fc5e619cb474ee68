/*
 * Moves rigid bodies, finds the collider pairs that touch, and reports those that have just begun
 * to. Step closes holes in the lists, integrates velocities, takes a snapshot of the active
 * colliders with their world shapes and bounds, and gathers overlapping pairs through a grid over
 * x and z or by plain pairwise testing. The pairs come out sorted, so one merge against the
 * previous step's keys yields the new contacts, which wait in a queue until DispatchTriggers hands
 * them to components. Contacts are reported but not resolved: Step does not push bodies apart.
 * OverlapSphere works apart from this path and reads the colliders directly.
 */
#include "Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Scene.h"

namespace Tarnwick::Platform {

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: pendingForce_ += force; break;
        // Multiplying by mass cancels the division in Integrate, so the change in velocity does
        // not depend on mass as long as mass stays the same until the step.
        case ForceMode::Acceleration: pendingForce_ += force * mass; break;
        case ForceMode::Impulse: pendingVelocity_ += force / std::max(mass, 1e-6f); break;
        case ForceMode::VelocityChange: pendingVelocity_ += force; break;
    }
}

void Rigidbody::OnAttached() { scene().physics.Add(this); }
void Rigidbody::OnDetached() { scene().physics.Remove(this); }

// The walk up the parents is repeated when the world's body version differs from the cached one.
// Whatever changes the body this finds must therefore change that version, or the old pointer is
// returned. A null result is cached as well.
Rigidbody* Collider::attachedRigidbody() const {
    const PhysicsWorld& w = scene().physics;
    if (cachedBodyVersion_ != w.bodiesVersion()) {
        cachedBody_ = gameObject().GetComponentInParent<Rigidbody>();
        cachedBodyVersion_ = w.bodiesVersion();
    }
    return cachedBody_;
}

void Collider::OnAttached() { scene().physics.Add(this); }
void Collider::OnDetached() { scene().physics.Remove(this); }

namespace {
float MaxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

Bounds AroundSphere(Vec3 c, float r) { return {c - Vec3{r, r, r}, c + Vec3{r, r, r}}; }

inline Vec3 ClosestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float len2 = ab.sqrMagnitude();
    // A segment of almost no length would divide by zero below; capsules no taller than their
    // diameter produce one.
    if (len2 < Mathf::Epsilon) return a;
    float t = Mathf::Clamp01(Vec3::Dot(p - a, ab) / len2);
    return a + ab * t;
}

// Squared distance between segments p1q1 and p2q2.
float SegmentSegmentDist2(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
    // Finds the parameters s and t, each from 0 to 1, of the closest points p1 + d1 s and p2 + d2
    // t. Segments shrunk to points are handled first because a and e are divisors.
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = d1.sqrMagnitude(), e = d2.sqrMagnitude(), f = Vec3::Dot(d2, r);
    float s = 0, t = 0;
    if (a <= Mathf::Epsilon && e <= Mathf::Epsilon) return r.sqrMagnitude();
    if (a <= Mathf::Epsilon) {
        t = Mathf::Clamp01(f / e);
    } else {
        float c = Vec3::Dot(d1, r);
        if (e <= Mathf::Epsilon) {
            s = Mathf::Clamp01(-c / a);
        } else {
            float b = Vec3::Dot(d1, d2), denom = a * e - b * b;
            // Parallel segments have a denominator near zero and many equally close points, so s
            // starts at 0 and t is derived from it.
            s = denom > Mathf::Epsilon ? Mathf::Clamp01((b * f - c * e) / denom) : 0.0f;
            t = (b * s + f) / e;
            // Once t is clamped to an end, the old s no longer fits and is solved again for that
            // end. For (0,0)-(4,0) and (3,1)-(5,3), s is 0.5 and t is -0.5; t becomes 0 and s
            // becomes 12 / 16 = 0.75, giving squared distance 1 where the old s would give 2.
            if (t < 0) { t = 0; s = Mathf::Clamp01(-c / a); }
            else if (t > 1) { t = 1; s = Mathf::Clamp01((b - c) / a); }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).sqrMagnitude();
}

struct Obb {
    Vec3 center;
    Quat rotation;
    Vec3 half;
};

Obb WorldBox(const BoxCollider& b) {
    const Transform& t = b.transform();
    Vec3 s = t.lossyScale();
    // A mirrored object has a negative scale; without the absolute values the half extents would
    // turn negative and the clamping limits would swap.
    Vec3 half = Vec3::Scale(b.size, Vec3{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}) * 0.5f;
    return {t.TransformPoint(b.center), t.rotation(), half};
}

// Squared distance from a point in the box's frame to the box.
float LocalBoxDist2(Vec3 local, Vec3 half) {
    Vec3 clamped{Mathf::Clamp(local.x, -half.x, half.x), Mathf::Clamp(local.y, -half.y, half.y),
                 Mathf::Clamp(local.z, -half.z, half.z)};
    return (local - clamped).sqrMagnitude();
}

float PointBoxDist2(Vec3 p, const Obb& box) {
    // The conjugate undoes the rotation only for a unit quaternion. Turning the point into the
    // box's frame makes the box axis-aligned.
    return LocalBoxDist2(box.rotation.conjugate() * (p - box.center), box.half);
}

// Separating-axis test of two oriented boxes.
bool BoxBox(const Obb& a, const Obb& b) {
    Vec3 A[3] = {a.rotation * Vec3::right(), a.rotation * Vec3::up(), a.rotation * Vec3::forward()};
    Vec3 B[3] = {b.rotation * Vec3::right(), b.rotation * Vec3::up(), b.rotation * Vec3::forward()};
    float ha[3] = {a.half.x, a.half.y, a.half.z}, hb[3] = {b.half.x, b.half.y, b.half.z};
    Vec3 d = b.center - a.center;
    auto separated = [&](Vec3 axis) {
        // Nearly parallel edges have a cross product near zero, which gives no usable direction.
        // Skipping it loses nothing, since the face axes cover that case.
        if (axis.sqrMagnitude() < 1e-8f) return false;
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += ha[i] * std::fabs(Vec3::Dot(A[i], axis));
            rb += hb[i] * std::fabs(Vec3::Dot(B[i], axis));
        }
        // The axis need not have unit length because both sides grow with it. The strict
        // comparison makes boxes that just touch count as meeting.
        return std::fabs(Vec3::Dot(d, axis)) > ra + rb;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(A[i]) || separated(B[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(Vec3::Cross(A[i], B[j]))) return false;
    return true;
}

// Squared distance from the segment a-b to the box. In the box's frame the
// squared distance from a point of the segment is, per axis, the square of how
// far the point lies outside the slab; each such term is a quadratic in the
// segment parameter between the parameters where the point crosses a face, so
// the minimum is the least of the pieces' clamped vertices.
float SegmentBoxDist2(Vec3 a, Vec3 b, const Obb& box) {
    // Worked in two dimensions with half extents of 1: from (0,3) along (4,-4) the cuts are 0.25
    // and 0.5. Between them the point is outside both slabs, so qa = 32 and qb = -12, the vertex
    // is at 0.375, the point is (1.5,1.5) and the squared distance is 0.5, less than at either cut
    // or end.
    const Quat toLocal = box.rotation.conjugate();
    const Vec3 p0 = toLocal * (a - box.center), d = toLocal * (b - a);
    const float p[3] = {p0.x, p0.y, p0.z}, v[3] = {d.x, d.y, d.z}, h[3] = {box.half.x, box.half.y, box.half.z};
    // Where the segment crosses a face, in order (at most six), between 0 and 1.
    float cuts[8] = {0};
    int n = 1;
    for (int i = 0; i < 3; ++i) {
        // Without motion along this axis there is no crossing, and the division below would be by
        // zero.
        if (v[i] == 0) continue;
        for (float face : {-h[i], h[i]}) {
            const float t = (face - p[i]) / v[i];
            // Written as a negation so that a NaN is skipped too.
            if (!(t > 0 && t < 1)) continue;
            int k = n++;
            // Insertion sort without a bounds check: cuts[0] is 0 and t is above 0, so the loop
            // stops there at the latest.
            for (; cuts[k - 1] > t; --k) cuts[k] = cuts[k - 1];
            cuts[k] = t;
        }
    }
    // The start, up to six crossings and this end fill the eight places exactly.
    cuts[n++] = 1;
    auto at = [&](float t) { return LocalBoxDist2(p0 + d * t, box.half); };
    float best = std::min(at(0), at(1));
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = cuts[k], t1 = cuts[k + 1];
        // Crossing two faces at the same parameter, as at a box edge, leaves an empty piece.
        if (!(t1 > t0)) continue;
        // Which side of each slab the piece lies on, from its middle.
        const float mid = 0.5f * (t0 + t1);
        float qa = 0, qb = 0;  // the piece's squared distance is qa t^2 + 2 qb t + const
        for (int i = 0; i < 3; ++i) {
            const float x = p[i] + v[i] * mid;
            if (x > h[i] || x < -h[i]) {
                qa += v[i] * v[i];
                qb += v[i] * (p[i] - (x > h[i] ? h[i] : -h[i]));
            }
        }
        // When qa is 0 the distance is constant over the piece, so its middle serves and the
        // division by zero is avoided. Otherwise the vertex may lie outside the piece, where these
        // coefficients do not hold, hence the clamp.
        best = std::min(best, at(qa > 0 ? Mathf::Clamp(-qb / qa, t0, t1) : mid));
    }
    return best;
}

bool CapsuleBox(Vec3 a, Vec3 b, float r, const Obb& box) { return SegmentBoxDist2(a, b, box) <= r * r; }

Obb BoxOf(const WorldShape& w) { return {w.a, w.rotation, w.b}; }
}  // namespace

Vec3 SphereCollider::worldCenter() const { return transform().TransformPoint(center); }
// A sphere stays round under uneven scale by taking the largest axis: scale (1, -3, 2) triples the
// radius.
float SphereCollider::worldRadius() const { return radius * MaxAbs(transform().lossyScale()); }
Bounds SphereCollider::bounds() const { return worldShape().bounds(); }
Bounds BoxCollider::bounds() const { return worldShape().bounds(); }

// The height includes both round caps, so the segment joins the cap centres. Height 2 and radius
// 0.5 at scale 1 put a and b 0.5 from the centre. A direction other than 0 or 2 means the y axis.
void CapsuleCollider::WorldSegment(Vec3& a, Vec3& b, float& r) const {
    Vec3 s = transform().lossyScale();
    float axisScale = std::fabs(direction == 0 ? s.x : direction == 2 ? s.z : s.y);
    float side = direction == 0 ? std::max(std::fabs(s.y), std::fabs(s.z))
                 : direction == 2 ? std::max(std::fabs(s.x), std::fabs(s.y))
                                  : std::max(std::fabs(s.x), std::fabs(s.z));
    r = radius * side;
    // When the scaled height is less than the diameter the segment collapses to a point, and the
    // capsule acts as a sphere of radius r.
    float halfInner = std::max(0.0f, height * axisScale * 0.5f - r);
    Vec3 axis = direction == 0 ? Vec3::right() : direction == 2 ? Vec3::forward() : Vec3::up();
    Vec3 c = transform().TransformPoint(center);
    Vec3 w = transform().rotation() * axis;
    a = c - w * halfInner;
    b = c + w * halfInner;
}

Bounds CapsuleCollider::bounds() const { return worldShape().bounds(); }

// Packs the collider into one plain struct whose fields change meaning with the shape: a is the
// centre of a sphere or box but one end of a capsule's segment, and b is a box's half extents or
// the segment's other end. BoxOf reads the box form back.
WorldShape Collider::worldShape() const {
    WorldShape w;
    w.shape = shape_;
    switch (shape_) {
        case Shape::Sphere: {
            auto& s = static_cast<const SphereCollider&>(*this);
            w.a = s.worldCenter();
            w.radius = s.worldRadius();
            break;
        }
        case Shape::Box: {
            Obb o = WorldBox(static_cast<const BoxCollider&>(*this));
            w.a = o.center;
            w.rotation = o.rotation;
            w.b = o.half;
            break;
        }
        case Shape::Capsule: static_cast<const CapsuleCollider&>(*this).WorldSegment(w.a, w.b, w.radius); break;
    }
    return w;
}

Bounds WorldShape::bounds() const {
    switch (shape) {
        case Collider::Shape::Sphere: return AroundSphere(a, radius);
        case Collider::Shape::Box: {
            Vec3 ext;
            // Along a world axis, a turned box reaches as far as the sum of its three half extents
            // projected on that axis. A box with half extents of 1 turned 45 degrees about y
            // reaches about 1.414 in x and z.
            Vec3 axes[3] = {rotation * Vec3::right(), rotation * Vec3::up(), rotation * Vec3::forward()};
            float h[3] = {b.x, b.y, b.z};
            for (int i = 0; i < 3; ++i)
                ext += Vec3{std::fabs(axes[i].x), std::fabs(axes[i].y), std::fabs(axes[i].z)} * h[i];
            return {a - ext, a + ext};
        }
        case Collider::Shape::Capsule: break;
    }
    return {Vec3::Min(a, b) - Vec3{radius, radius, radius}, Vec3::Max(a, b) + Vec3{radius, radius, radius}};
}

bool Overlaps(const Collider& a, const Collider& b) { return a.bounds().Intersects(b.bounds()) && a.ShapesOverlap(b); }

bool Collider::ShapesOverlap(const Collider& other) const { return ShapesMeet(worldShape(), other.worldShape()); }

namespace {
inline bool SphereSphere(const WorldShape& a, const WorldShape& b) {
    float r = a.radius + b.radius;
    // Comparing squares spares a square root, and equality counts, so spheres that just touch
    // meet.
    return (a.a - b.a).sqrMagnitude() <= r * r;
}

inline bool SphereCapsule(const WorldShape& s, const WorldShape& c) {
    return (ClosestOnSegment(s.a, c.a, c.b) - s.a).sqrMagnitude() <= (s.radius + c.radius) * (s.radius + c.radius);
}

// The common cases inline, the rest through ShapesMeet; the same arithmetic either way.
inline bool ShapesMeetFast(const WorldShape& x, const WorldShape& y) {
    using S = Collider::Shape;
    if (x.shape == S::Sphere) {
        if (y.shape == S::Capsule) return SphereCapsule(x, y);
        if (y.shape == S::Sphere) return SphereSphere(x, y);
    } else if (x.shape == S::Capsule && y.shape == S::Sphere) {
        return SphereCapsule(y, x);
    }
    return ShapesMeet(x, y);
}
}  // namespace

bool ShapesMeet(const WorldShape& x, const WorldShape& y) {
    using S = Collider::Shape;
    // Ordering the two shapes leaves six combinations instead of nine. The branches below rely on
    // the enum running Sphere, Box, Capsule; another order would send pairs to the wrong test.
    const WorldShape& a = x.shape <= y.shape ? x : y;
    const WorldShape& b = x.shape <= y.shape ? y : x;
    if (a.shape == S::Sphere) {
        if (b.shape == S::Sphere) return SphereSphere(a, b);
        if (b.shape == S::Box) return PointBoxDist2(a.a, BoxOf(b)) <= a.radius * a.radius;
        return SphereCapsule(a, b);
    }
    if (a.shape == S::Box) {
        if (b.shape == S::Box) return BoxBox(BoxOf(a), BoxOf(b));
        return CapsuleBox(b.a, b.b, b.radius, BoxOf(a));
    }
    return SegmentSegmentDist2(a.a, a.b, b.a, b.b) <= (a.radius + b.radius) * (a.radius + b.radius);
}

// Both rows are written to keep the matrix symmetric. Query filters by the trigger's row alone, so
// a bit set on one side would make the result depend on which collider is the trigger.
void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    auto ua = static_cast<std::size_t>(CheckedLayer(a)), ub = static_cast<std::size_t>(CheckedLayer(b));
    if (collide) {
        matrix_[ua] |= 1u << b;
        matrix_[ub] |= 1u << a;
    } else {
        matrix_[ua] &= ~(1u << b);
        matrix_[ub] &= ~(1u << a);
    }
}

void PhysicsWorld::Add(Rigidbody* b) {
    b->worldIndex_ = bodies_.size();
    bodies_.push_back(b);
    InvalidateBodies();
}

void PhysicsWorld::Remove(Rigidbody* b) {
    // The slot is emptied rather than erased so that the stored worldIndex_ of other bodies stays
    // right and a loop over the list is not disturbed. Loops must therefore skip nulls until
    // Compact runs.
    bodies_[b->worldIndex_] = nullptr;
    holes_ = true;
    InvalidateBodies();
}

void PhysicsWorld::Add(Collider* c) {
    // Re-adding a collider gives it a new id, so a contact it had before counts as new in the next
    // step.
    c->id_ = nextId_++;
    c->worldIndex_ = colliders_.size();
    colliders_.push_back(c);
}

void PhysicsWorld::Remove(Collider* c) {
    colliders_[c->worldIndex_] = nullptr;
    holes_ = true;
}

std::size_t PhysicsWorld::colliderCount() const {
    return static_cast<std::size_t>(std::count_if(colliders_.begin(), colliders_.end(), [](auto* c) { return c; }));
}

// Closes the holes in place. The write index does not pass the read index, and order is kept,
// which FindOverlaps needs. From [A, null, B], B moves to slot 1 and its worldIndex_ follows, so a
// later Remove clears the right slot.
void PhysicsWorld::Compact() {
    if (!holes_) return;
    holes_ = false;
    std::size_t w = 0;
    for (Collider* c : colliders_)
        if (c) {
            c->worldIndex_ = w;
            colliders_[w++] = c;
        }
    colliders_.resize(w);
    w = 0;
    for (Rigidbody* b : bodies_)
        if (b) {
            b->worldIndex_ = w;
            bodies_[w++] = b;
        }
    bodies_.resize(w);
}

void PhysicsWorld::Integrate(float dt) {
    for (Rigidbody* b : bodies_) {
        if (!b || !b->gameObject().activeInHierarchy()) continue;
        if (b->isKinematic) {
            // Input given to a kinematic body is dropped; kept, it would burst out at once when
            // the body became dynamic.
            b->pendingForce_ = b->pendingVelocity_ = {};
            continue;
        }
        if (b->useGravity) b->velocity += gravity * dt;
        // Velocity is updated before the position uses it. From rest with gravity -10 and a dt of
        // 0.02, the velocity becomes -0.2 and the move is -0.004 in the same step. The floor under
        // the mass prevents division by zero.
        b->velocity += b->pendingForce_ * (dt / std::max(b->mass, 1e-6f)) + b->pendingVelocity_;
        b->pendingForce_ = b->pendingVelocity_ = {};
        if (b->velocity.sqrMagnitude() > 0) b->transform().Translate(b->velocity * dt);
    }
}

bool PhysicsWorld::Interacts(const Entry& a, const Entry& b) const {
    // Two solid colliders form no pair, which is what lets FindOverlaps search from the triggers
    // alone.
    if (!a.trigger && !b.trigger) return false;
    if (!Meets(a.layer, b.layer)) return false;
    // Triggers need a body on one side; parts of one body never meet.
    return (a.body || b.body) && a.body != b.body;
}

void PhysicsWorld::Consider(std::uint32_t i, std::uint32_t j) {
    std::uint32_t lo = std::min(i, j), hi = std::max(i, j);
    const Entry& a = entries_[lo];
    const Entry& b = entries_[hi];
    // The lower entry goes first so that every broadphase rounds the shape test alike.
    if (a.bounds.Intersects(b.bounds) && Interacts(a, b) && ShapesMeetFast(a.shape, b.shape)) pairs_.push_back({lo, hi});
}

namespace {
constexpr float kCellLimit = 1073741824.0f;  // 2^30 cells either way; farther bounds share the edge cells

std::int32_t CellOf(float v, float inv) {
    // Flooring keeps cells equally wide across zero: with cells of 4, -1 falls in cell -1, where a
    // plain cast would put it in cell 0 beside 1. The clamps below keep the cast within the
    // integer range.
    float c = std::floor(v * inv);
    if (!(c >= -kCellLimit)) c = -kCellLimit;  // NaN as well
    if (c > kCellLimit) c = kCellLimit;
    return static_cast<std::int32_t>(c);
}
}  // namespace

std::size_t PhysicsWorld::CellGrid::SlotOf(std::int32_t x, std::int32_t z) const {
    // In a dense grid each cell has its own slot, counted along z first. With minX 2, minZ 5 and
    // depth 3, cell (3,6) gets slot 1 * 3 + 1 = 4.
    if (dense) return static_cast<std::size_t>((std::int64_t{x} - minX) * depth + (std::int64_t{z} - minZ));
    // Passing z through an unsigned 32-bit value stops a negative z from spreading its sign over
    // the bits of x.
    const std::uint64_t key = (std::uint64_t{static_cast<std::uint32_t>(x)} << 32) | static_cast<std::uint32_t>(z);
    // The top bits of the product choose the slot. Different cells can land in one slot, so Query
    // compares the cell coordinates again. Shifting by 64 would be undefined, hence the separate
    // case.
    return shift >= 64 ? 0 : static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

void PhysicsWorld::CellGrid::Build() {
    minX = minZ = std::numeric_limits<std::int32_t>::max();
    maxX = maxZ = std::numeric_limits<std::int32_t>::min();
    for (const CellItem& c : items) {
        minX = std::min(minX, c.cx);
        maxX = std::max(maxX, c.cx);
        minZ = std::min(minZ, c.cz);
        maxZ = std::max(maxZ, c.cz);
    }
    std::size_t slots = 1;
    if (items.empty()) {
        // A maximum below the minimum makes an empty rectangle, so loops in Query do not run.
        maxX = maxZ = -1;
        minX = minZ = 0;
        dense = true;
        depth = 1;
    } else {
        // Cells lie within 2^30 either way, so each side is at most 2^31 + 1 and the product still
        // fits in 64 bits.
        const std::int64_t area = (std::int64_t{maxX} - minX + 1) * (std::int64_t{maxZ} - minZ + 1);
        // Direct indexing is used while the rectangle is not much larger than the item count. For
        // 100 items the limit is 464 slots: 20 by 20 cells are dense, while 30 by 30 are hashed
        // into 256 slots with a shift of 56.
        dense = area <= static_cast<std::int64_t>(items.size()) * 4 + 64;
        if (dense) {
            depth = std::int64_t{maxZ} - minZ + 1;
            slots = static_cast<std::size_t>(area);
        } else {
            shift = 64;
            while (slots < items.size() * 2) {
                slots <<= 1;
                --shift;
            }
        }
    }
    // Counting sort of the items into slots: linear in the item count.
    slotStart.assign(slots + 1, 0);
    // Counting one place ahead makes the running sum give the start of each slot: counts of 2, 0
    // and 3 become 0, 2, 2, 5, and slot b spans slotStart[b] to slotStart[b + 1].
    for (const CellItem& c : items) ++slotStart[SlotOf(c.cx, c.cz) + 1];
    for (std::size_t b = 0; b < slots; ++b) slotStart[b + 1] += slotStart[b];
    sorted.resize(items.size());
    // The write positions advance in a copy because slotStart must keep the starts for Query.
    fill.assign(slotStart.begin(), slotStart.end() - 1);
    for (const CellItem& c : items) sorted[fill[SlotOf(c.cx, c.cz)]++] = c;
    largestSlot = 0;
    for (std::size_t b = 0; b < slots; ++b) largestSlot = std::max(largestSlot, slotStart[b + 1] - slotStart[b]);
}

void PhysicsWorld::Query(const Entry& t, std::uint32_t ti, const CellGrid& grid, bool triggersAbove) {
    const std::int32_t* r = &cellRange_[std::size_t{ti} * 4];
    const std::uint32_t layers = matrix_[static_cast<std::size_t>(t.layer)];
    // Cells outside the grid's rectangle hold nothing.
    const std::int32_t x0 = std::max(r[0], grid.minX), x1 = std::min(r[1], grid.maxX);
    const std::int32_t z0 = std::max(r[2], grid.minZ), z1 = std::min(r[3], grid.maxZ);
    const Bounds& tb = t.bounds;
    for (std::int32_t x = x0; x <= x1; ++x)
        for (std::int32_t z = z0; z <= z1; ++z) {
            const std::size_t slot = grid.SlotOf(x, z);
            const std::uint32_t begin = grid.slotStart[slot], end = grid.slotStart[slot + 1];
            if (begin == end) continue;
            // A pair is tested only in the cell holding the lower corner of the
            // intersection of its bounds, so it is tested once. Candidates are
            // gathered without branches, then tested.
            const bool ownX = x == r[0], ownZ = z == r[2];
            std::uint32_t m = 0;
            for (std::uint32_t k = begin; k < end; ++k) {
                const CellItem& item = grid.sorted[k];
                const Bounds& ib = item.bounds;
                bool hit = (tb.min.x <= ib.max.x) & (tb.max.x >= ib.min.x) & (tb.min.z <= ib.max.z) &
                           (tb.max.z >= ib.min.z) & (tb.min.y <= ib.max.y) & (tb.max.y >= ib.min.y);
                hit &= ((item.layerBit & layers) != 0) & (ownX | (item.x0 == x)) & (ownZ | (item.z0 == z));
                hit &= grid.dense | ((item.cx == x) & (item.cz == z));
                hit &= !triggersAbove | (item.entry > ti);  // a lower trigger is found by that one
                // The entry is written whether or not it hit, and the next one overwrites a miss.
                // This needs room for a full slot, which FindOverlaps provides from largestSlot.
                candidates_[m] = item.entry;
                m += hit;
            }
            for (std::uint32_t k = 0; k < m; ++k) {
                const std::uint32_t other = candidates_[k];
                const std::uint32_t lo = std::min(ti, other), hi = std::max(ti, other);
                const Entry& a = entries_[lo];
                const Entry& e = entries_[hi];
                if (Interacts(a, e) && ShapesMeetFast(a.shape, e.shape)) pairs_.push_back({lo, hi});
            }
        }
}

void PhysicsWorld::FindOverlaps() {
    entries_.clear();
    pairs_.clear();
    for (Collider* c : colliders_)
        if (c && c->isActiveAndEnabled()) {
            WorldShape w = c->worldShape();
            entries_.push_back({c, c->id_, c->attachedRigidbody(), w.bounds(), w, c->gameObject().layer, c->isTrigger});
        }
    // colliders_ stays in id order (ids grow, removal keeps order), so entry
    // order is pair-key order.
    const auto n = static_cast<std::uint32_t>(entries_.size());

    // The nested loops produce pairs in ascending order already, so this path can return before
    // the sort.
    if (broadphase == Broadphase::AllPairs) {
        allBounds_.clear();
        for (const Entry& e : entries_) allBounds_.push_back(e.bounds);
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t j = i + 1; j < n; ++j)
                if (allBounds_[i].Intersects(allBounds_[j])) Consider(i, j);
        return;
    }

    // Uniform grid over x and z. Only triggers look for partners: they query a
    // grid of the other colliders and one of the triggers, skipping layers
    // they do not meet, so pairs that can never trigger are not enumerated.
    const float inv = 1.0f / cellSize;
    constexpr std::int64_t kMaxCells = 64;
    solids_.Clear();
    triggers_.Clear();
    oversizedSolids_.clear();
    oversizedTriggers_.clear();
    triggerList_.clear();
    cellRange_.resize(std::size_t{n} * 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        std::int32_t* r = &cellRange_[std::size_t{i} * 4];
        r[0] = CellOf(e.bounds.min.x, inv);
        r[1] = CellOf(e.bounds.max.x, inv);
        r[2] = CellOf(e.bounds.min.z, inv);
        r[3] = CellOf(e.bounds.max.z, inv);
        // A collider covering more than 64 cells stays out of the grids, where it would add an
        // item per cell. One of 8 by 8 cells is stored; one of 9 by 8 goes to the direct tests.
        if ((std::int64_t{r[1]} - r[0] + 1) * (std::int64_t{r[3]} - r[2] + 1) > kMaxCells) {
            (e.trigger ? oversizedTriggers_ : oversizedSolids_).push_back(i);
            continue;
        }
        CellGrid& grid = e.trigger ? triggers_ : solids_;
        if (e.trigger) triggerList_.push_back(i);
        const std::uint32_t bit = 1u << e.layer;
        // The union of the layers present lets a trigger skip a whole grid that holds none it can
        // meet.
        grid.layers |= bit;
        for (std::int32_t x = r[0]; x <= r[1]; ++x)
            for (std::int32_t z = r[2]; z <= r[3]; ++z) grid.items.push_back({e.bounds, x, z, r[0], r[2], i, bit});
    }
    solids_.Build();
    triggers_.Build();
    candidates_.resize(std::max(solids_.largestSlot, triggers_.largestSlot));

    for (std::uint32_t t : triggerList_) {
        const Entry& e = entries_[t];
        const std::uint32_t layers = matrix_[static_cast<std::size_t>(e.layer)];
        if (layers & solids_.layers) Query(e, t, solids_, false);
        if (layers & triggers_.layers) Query(e, t, triggers_, true);
        // Oversized solids are in neither grid, so without this loop ordinary triggers would miss
        // them.
        for (std::uint32_t s : oversizedSolids_) Consider(t, s);
    }
    // Bounds too large for the grid meet everything else directly.
    for (std::uint32_t t : oversizedTriggers_)
        for (std::uint32_t j = 0; j < n; ++j) {
            if (j == t) continue;
            // Two oversized triggers would find each other twice; the pair is kept from the lower
            // one. With 3 and 7, t = 3 considers 7 and t = 7 skips 3. The list was filled in index
            // order, as the binary search requires.
            if (j < t && std::binary_search(oversizedTriggers_.begin(), oversizedTriggers_.end(), j)) continue;
            Consider(t, j);
        }

    // Pair-key order by two stable counting passes: upper index, then lower.
    if (pairs_.size() > 1) {
        pairScratch_.resize(pairs_.size());
        counts_.assign(std::size_t{n} + 1, 0);
        // The second pass keeps the order of the first among equal lower indices. Pairs (2,5),
        // (1,7), (2,3) become (2,3), (2,5), (1,7) by upper index, then (1,7), (2,3), (2,5) by
        // lower.
        for (const Pair& p : pairs_) ++counts_[p.hi + 1];
        for (std::uint32_t i = 0; i < n; ++i) counts_[i + 1] += counts_[i];
        for (const Pair& p : pairs_) pairScratch_[counts_[p.hi]++] = p;
        counts_.assign(std::size_t{n} + 1, 0);
        for (const Pair& p : pairScratch_) ++counts_[p.lo + 1];
        for (std::uint32_t i = 0; i < n; ++i) counts_[i + 1] += counts_[i];
        for (const Pair& p : pairScratch_) pairs_[counts_[p.lo]++] = p;
    }
}

// The order matters: integration comes before the overlap search so that contacts reflect the
// positions reached in this step.
void PhysicsWorld::Step(float dt) {
    Compact();
    Integrate(dt);
    FindOverlaps();

    // pairs_ is sorted and free of repeats; the new ones, in pair order, are
    // those missing from the last step's keys.
    scratch_.clear();
    // Both lists ascend, so k moves forward only and the comparison is one linear merge. With old
    // keys A, C and current keys B, C, B is queued as new and C is not.
    std::size_t k = 0;
    for (const Pair& p : pairs_) {
        const Entry& a = entries_[p.lo];
        const Entry& b = entries_[p.hi];
        const std::uint64_t key = (std::uint64_t{a.id} << 32) | b.id;
        while (k < overlaps_.size() && overlaps_[k] < key) ++k;
        // The queue is added to, not cleared, so contacts from several steps can wait for one
        // dispatch.
        if (k == overlaps_.size() || overlaps_[k] != key) entered_.emplace_back(a.collider, b.collider);
        scratch_.push_back(key);
    }
    // Pairs that separated are absent from the new keys, so touching again later counts as a new
    // contact. Swapping also keeps both buffers for reuse.
    overlaps_.swap(scratch_);
}

namespace {
// Notifies the collider's own object first, then the object of its body when that is a different
// one, so a script beside the body hears of contacts on child colliders.
void Deliver(Collider& self, Collider& other) {
    auto send = [&other](GameObject& go) {
        if (!go.activeInHierarchy() || go.destroyRequested()) return;
        auto& list = go.components();
        // Indexing with a fresh size each time tolerates a handler that adds components, which
        // could invalidate iterators.
        for (std::size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i].get();
            c->OnTriggerEnter(other);
        }
    };
    GameObject& own = self.gameObject();
    send(own);
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->gameObject() != &own) send(rb->gameObject());
}
}  // namespace

void PhysicsWorld::DispatchTriggers() {
    // The queue is taken over before handlers run, so contacts queued meanwhile wait for the next
    // dispatch instead of changing the list being walked.
    auto batch = std::move(entered_);
    entered_.clear();
    for (auto& [ra, rb] : batch) {
        Collider* a = ra.get();
        Collider* b = rb.get();
        if (!a || !b) continue;
        Deliver(*a, *b);
        // Checked again because the first delivery may have destroyed either collider.
        if (ra && rb) Deliver(*b, *a);
    }
}

// Scans the whole list against current transforms, so it sees movement since the last step.
// Results follow list order, and colliders that just touch the sphere are included.
std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                                                   bool includeTriggers) const {
    std::vector<Collider*> out;
    Bounds q = AroundSphere(center, radius);
    for (Collider* c : colliders_) {
        if (!c || !c->isActiveAndEnabled() || (!includeTriggers && c->isTrigger)) continue;
        // Bit n of the mask admits layer n: a mask of 4 accepts layer 2 alone.
        if (!((layerMask >> c->gameObject().layer) & 1u)) continue;
        const WorldShape w = c->worldShape();
        if (!w.bounds().Intersects(q)) continue;
        bool hit = false;
        switch (w.shape) {
            case Collider::Shape::Sphere: {
                float r = radius + w.radius;
                hit = (w.a - center).sqrMagnitude() <= r * r;
                break;
            }
            case Collider::Shape::Box: hit = PointBoxDist2(center, BoxOf(w)) <= radius * radius; break;
            case Collider::Shape::Capsule:
                hit = (ClosestOnSegment(center, w.a, w.b) - center).sqrMagnitude() <= (radius + w.radius) * (radius + w.radius);
                break;
        }
        if (hit) out.push_back(c);
    }
    return out;
}

}  // namespace Tarnwick::Platform
