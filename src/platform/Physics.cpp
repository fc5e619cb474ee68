#include "Physics.h"

#include <algorithm>
#include <cmath>

#include "Scene.h"

namespace Tarnwick::Platform {

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: pendingForce_ += force; break;
        case ForceMode::Acceleration: pendingForce_ += force * mass; break;
        case ForceMode::Impulse: pendingVelocity_ += force / std::max(mass, 1e-6f); break;
        case ForceMode::VelocityChange: pendingVelocity_ += force; break;
    }
}

void Rigidbody::OnAttached() { scene().physics.Add(this); }
void Rigidbody::OnDetached() { scene().physics.Remove(this); }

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

Vec3 ClosestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float len2 = ab.sqrMagnitude();
    if (len2 < Mathf::Epsilon) return a;
    float t = Mathf::Clamp01(Vec3::Dot(p - a, ab) / len2);
    return a + ab * t;
}

// Squared distance between segments p1q1 and p2q2.
float SegmentSegmentDist2(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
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
            s = denom > Mathf::Epsilon ? Mathf::Clamp01((b * f - c * e) / denom) : 0.0f;
            t = (b * s + f) / e;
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
    Vec3 half = Vec3::Scale(b.size, Vec3{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}) * 0.5f;
    return {t.TransformPoint(b.center), t.rotation(), half};
}

float PointBoxDist2(Vec3 p, const Obb& box) {
    Vec3 local = box.rotation.conjugate() * (p - box.center);
    Vec3 clamped{Mathf::Clamp(local.x, -box.half.x, box.half.x), Mathf::Clamp(local.y, -box.half.y, box.half.y),
                 Mathf::Clamp(local.z, -box.half.z, box.half.z)};
    return (local - clamped).sqrMagnitude();
}

// Separating-axis test of two oriented boxes.
bool BoxBox(const Obb& a, const Obb& b) {
    Vec3 A[3] = {a.rotation * Vec3::right(), a.rotation * Vec3::up(), a.rotation * Vec3::forward()};
    Vec3 B[3] = {b.rotation * Vec3::right(), b.rotation * Vec3::up(), b.rotation * Vec3::forward()};
    float ha[3] = {a.half.x, a.half.y, a.half.z}, hb[3] = {b.half.x, b.half.y, b.half.z};
    Vec3 d = b.center - a.center;
    auto separated = [&](Vec3 axis) {
        if (axis.sqrMagnitude() < 1e-8f) return false;
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += ha[i] * std::fabs(Vec3::Dot(A[i], axis));
            rb += hb[i] * std::fabs(Vec3::Dot(B[i], axis));
        }
        return std::fabs(Vec3::Dot(d, axis)) > ra + rb;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(A[i]) || separated(B[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(Vec3::Cross(A[i], B[j]))) return false;
    return true;
}

bool CapsuleBox(const CapsuleCollider& c, const Obb& box) {
    Vec3 a, b;
    float r;
    c.WorldSegment(a, b, r);
    // Closest segment point found by sampling then refining toward the box.
    float best = PointBoxDist2(a, box);
    constexpr int kSamples = 8;
    for (int i = 1; i <= kSamples; ++i) best = std::min(best, PointBoxDist2(a + (b - a) * (float(i) / kSamples), box));
    return best <= r * r;
}
}  // namespace

Vec3 SphereCollider::worldCenter() const { return transform().TransformPoint(center); }
float SphereCollider::worldRadius() const { return radius * MaxAbs(transform().lossyScale()); }
Bounds SphereCollider::bounds() const { return AroundSphere(worldCenter(), worldRadius()); }

Bounds BoxCollider::bounds() const {
    Obb o = WorldBox(*this);
    Vec3 ext;
    Vec3 axes[3] = {o.rotation * Vec3::right(), o.rotation * Vec3::up(), o.rotation * Vec3::forward()};
    float h[3] = {o.half.x, o.half.y, o.half.z};
    for (int i = 0; i < 3; ++i)
        ext += Vec3{std::fabs(axes[i].x), std::fabs(axes[i].y), std::fabs(axes[i].z)} * h[i];
    return {o.center - ext, o.center + ext};
}

void CapsuleCollider::WorldSegment(Vec3& a, Vec3& b, float& r) const {
    Vec3 s = transform().lossyScale();
    float axisScale = std::fabs(direction == 0 ? s.x : direction == 2 ? s.z : s.y);
    float side = direction == 0 ? std::max(std::fabs(s.y), std::fabs(s.z))
                 : direction == 2 ? std::max(std::fabs(s.x), std::fabs(s.y))
                                  : std::max(std::fabs(s.x), std::fabs(s.z));
    r = radius * side;
    float halfInner = std::max(0.0f, height * axisScale * 0.5f - r);
    Vec3 axis = direction == 0 ? Vec3::right() : direction == 2 ? Vec3::forward() : Vec3::up();
    Vec3 c = transform().TransformPoint(center);
    Vec3 w = transform().rotation() * axis;
    a = c - w * halfInner;
    b = c + w * halfInner;
}

Bounds CapsuleCollider::bounds() const {
    Vec3 a, b;
    float r;
    WorldSegment(a, b, r);
    return {Vec3::Min(a, b) - Vec3{r, r, r}, Vec3::Max(a, b) + Vec3{r, r, r}};
}

bool Overlaps(const Collider& a, const Collider& b) { return a.bounds().Intersects(b.bounds()) && a.ShapesOverlap(b); }

bool Collider::ShapesOverlap(const Collider& other) const {
    using S = Collider::Shape;
    const Collider& a = shape() <= other.shape() ? *this : other;
    const Collider& b = shape() <= other.shape() ? other : *this;
    if (a.shape() == S::Sphere) {
        auto& sa = static_cast<const SphereCollider&>(a);
        Vec3 ca = sa.worldCenter();
        float ra = sa.worldRadius();
        if (b.shape() == S::Sphere) {
            auto& sb = static_cast<const SphereCollider&>(b);
            float r = ra + sb.worldRadius();
            return (ca - sb.worldCenter()).sqrMagnitude() <= r * r;
        }
        if (b.shape() == S::Box) return PointBoxDist2(ca, WorldBox(static_cast<const BoxCollider&>(b))) <= ra * ra;
        Vec3 p, q;
        float rb;
        static_cast<const CapsuleCollider&>(b).WorldSegment(p, q, rb);
        return (ClosestOnSegment(ca, p, q) - ca).sqrMagnitude() <= (ra + rb) * (ra + rb);
    }
    if (a.shape() == S::Box) {
        Obb box = WorldBox(static_cast<const BoxCollider&>(a));
        if (b.shape() == S::Box) return BoxBox(box, WorldBox(static_cast<const BoxCollider&>(b)));
        return CapsuleBox(static_cast<const CapsuleCollider&>(b), box);
    }
    Vec3 p1, q1, p2, q2;
    float r1, r2;
    static_cast<const CapsuleCollider&>(a).WorldSegment(p1, q1, r1);
    static_cast<const CapsuleCollider&>(b).WorldSegment(p2, q2, r2);
    return SegmentSegmentDist2(p1, q1, p2, q2) <= (r1 + r2) * (r1 + r2);
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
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
    bodies_[b->worldIndex_] = nullptr;
    holes_ = true;
    InvalidateBodies();
}

void PhysicsWorld::Add(Collider* c) {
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
            b->pendingForce_ = b->pendingVelocity_ = {};
            continue;
        }
        if (b->useGravity) b->velocity += gravity * dt;
        b->velocity += b->pendingForce_ * (dt / std::max(b->mass, 1e-6f)) + b->pendingVelocity_;
        b->pendingForce_ = b->pendingVelocity_ = {};
        if (b->velocity.sqrMagnitude() > 0) b->transform().Translate(b->velocity * dt);
    }
}

bool PhysicsWorld::Interacts(const Entry& a, const Entry& b) const {
    if (!a.collider->isTrigger && !b.collider->isTrigger) return false;
    if (!LayersCollide(a.layer, b.layer)) return false;
    // Triggers need a body on one side; parts of one body never meet.
    return (a.body || b.body) && a.body != b.body;
}

void PhysicsWorld::FindOverlaps(std::vector<std::uint64_t>& pairs) {
    entries_.clear();
    for (Collider* c : colliders_)
        if (c && c->isActiveAndEnabled()) entries_.push_back({c, c->bounds(), c->attachedRigidbody(), c->gameObject().layer});
    // colliders_ stays in id order (ids grow, removal keeps order), so the
    // search and the dispatch are deterministic.

    auto key = [](const Collider* a, const Collider* b) {
        std::uint64_t lo = std::min(a->id_, b->id_), hi = std::max(a->id_, b->id_);
        return (lo << 32) | hi;
    };
    auto test = [&](const Entry& x, const Entry& y) {
        if (x.bounds.Intersects(y.bounds) && Interacts(x, y) && x.collider->ShapesOverlap(*y.collider))
            pairs.push_back(key(x.collider, y.collider));
    };

    if (broadphase == Broadphase::AllPairs) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            for (std::size_t j = i + 1; j < entries_.size(); ++j) test(entries_[i], entries_[j]);
        return;
    }

    // Uniform grid over x and z. A pair is tested only in the cell holding the
    // lower corner of the intersection of its bounds, so it is tested once.
    const float inv = 1.0f / cellSize;
    auto cellOf = [inv](float v) { return static_cast<std::int64_t>(std::floor(v * inv)); };
    auto pack = [](std::int64_t cx, std::int64_t cz) {
        return (static_cast<std::uint64_t>(cx + (1 << 30)) << 32) | static_cast<std::uint64_t>(cz + (1 << 30));
    };
    constexpr std::int64_t kMaxCells = 64;
    cells_.clear();
    std::vector<std::uint32_t> oversized;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        const Bounds& b = entries_[i].bounds;
        std::int64_t x0 = cellOf(b.min.x), x1 = cellOf(b.max.x), z0 = cellOf(b.min.z), z1 = cellOf(b.max.z);
        if ((x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCells) {
            oversized.push_back(i);
            continue;
        }
        for (std::int64_t x = x0; x <= x1; ++x)
            for (std::int64_t z = z0; z <= z1; ++z) cells_.emplace_back(pack(x, z), i);
    }
    // Counting sort of the cell items into hash buckets: linear in the item count.
    std::size_t buckets = 1;
    while (buckets < cells_.size() * 2) buckets <<= 1;
    auto bucketOf = [buckets](std::uint64_t key) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (buckets - 1);
    };
    bucketStart_.assign(buckets + 1, 0);
    for (auto& c : cells_) ++bucketStart_[bucketOf(c.first) + 1];
    for (std::size_t b = 0; b < buckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
    sortedCells_.resize(cells_.size());
    {
        std::vector<std::uint32_t> fill(bucketStart_.begin(), bucketStart_.end() - 1);
        for (auto& c : cells_) sortedCells_[fill[bucketOf(c.first)]++] = c;
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        std::uint32_t s0 = bucketStart_[b], s1 = bucketStart_[b + 1];
        for (std::uint32_t i = s0; i < s1; ++i)
            for (std::uint32_t j = i + 1; j < s1; ++j) {
                std::uint64_t cell = sortedCells_[i].first;
                if (sortedCells_[j].first != cell) continue;  // another cell in the same bucket
                const Entry& x = entries_[sortedCells_[i].second];
                const Entry& y = entries_[sortedCells_[j].second];
                std::uint64_t owner = pack(cellOf(std::max(x.bounds.min.x, y.bounds.min.x)),
                                           cellOf(std::max(x.bounds.min.z, y.bounds.min.z)));
                if (owner == cell) test(x, y);
            }
    }
    for (std::size_t k = 0; k < oversized.size(); ++k) {
        std::uint32_t i = oversized[k];
        for (std::uint32_t j = 0; j < entries_.size(); ++j) {
            if (j == i) continue;
            bool otherOversized = std::binary_search(oversized.begin(), oversized.end(), j);
            if (otherOversized && j < i) continue;  // that pair was tested from the other side
            test(entries_[i], entries_[j]);
        }
    }
}

void PhysicsWorld::Step(float dt) {
    Compact();
    Integrate(dt);
    scratch_.clear();
    FindOverlaps(scratch_);
    std::sort(scratch_.begin(), scratch_.end());
    scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());

    // New overlaps, in pair order; the entries still hold this step's colliders.
    std::vector<std::uint64_t> fresh;
    std::set_difference(scratch_.begin(), scratch_.end(), overlaps_.begin(), overlaps_.end(), std::back_inserter(fresh));
    if (!fresh.empty()) {
        auto byId = [this](std::uint32_t id) -> Collider* {
            auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                       [](const Entry& e, std::uint32_t v) { return e.collider->id_ < v; });
            return it != entries_.end() && it->collider->id_ == id ? it->collider : nullptr;
        };
        for (std::uint64_t k : fresh)
            entered_.emplace_back(byId(static_cast<std::uint32_t>(k >> 32)), byId(static_cast<std::uint32_t>(k)));
    }
    overlaps_.swap(scratch_);
}

namespace {
void Deliver(Collider& self, Collider& other) {
    auto send = [&other](GameObject& go) {
        if (!go.activeInHierarchy() || go.destroyRequested()) return;
        auto& list = go.components();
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
    auto batch = std::move(entered_);
    entered_.clear();
    for (auto& [ra, rb] : batch) {
        Collider* a = ra.get();
        Collider* b = rb.get();
        if (!a || !b) continue;
        Deliver(*a, *b);
        if (ra && rb) Deliver(*b, *a);
    }
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                                                   bool includeTriggers) const {
    std::vector<Collider*> out;
    Bounds q = AroundSphere(center, radius);
    for (Collider* c : colliders_) {
        if (!c || !c->isActiveAndEnabled() || (!includeTriggers && c->isTrigger)) continue;
        if (!((layerMask >> c->gameObject().layer) & 1u)) continue;
        if (!c->bounds().Intersects(q)) continue;
        bool hit = false;
        switch (c->shape()) {
            case Collider::Shape::Sphere: {
                auto& s = static_cast<const SphereCollider&>(*c);
                float r = radius + s.worldRadius();
                hit = (s.worldCenter() - center).sqrMagnitude() <= r * r;
                break;
            }
            case Collider::Shape::Box:
                hit = PointBoxDist2(center, WorldBox(static_cast<const BoxCollider&>(*c))) <= radius * radius;
                break;
            case Collider::Shape::Capsule: {
                Vec3 p, q2;
                float r;
                static_cast<const CapsuleCollider&>(*c).WorldSegment(p, q2, r);
                hit = (ClosestOnSegment(center, p, q2) - center).sqrMagnitude() <= (radius + r) * (radius + r);
                break;
            }
        }
        if (hit) out.push_back(c);
    }
    return out;
}

}  // namespace Tarnwick::Platform
