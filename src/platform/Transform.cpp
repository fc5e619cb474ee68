/*
 * Derives world poses by recursing up the parent chain and turns world values from callers back
 * into local ones. Nothing is cached, so a parent's move shows at the next query. Relinking has to
 * change the parent pointer and the parents' child lists together, because lookups go down through
 * one and pose queries up through the other.
 */
#include "Transform.h"

#include <algorithm>

#include "GameObject.h"

namespace Tarnwick::Platform {

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition) : localPosition; }

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }

Vec3 Transform::lossyScale() const {
    return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale) : localScale;
}

void Transform::SetPosition(Vec3 world) {
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(Quat world) {
    // World rotation is parent times local, so the parent's inverse goes on the left. The
    // conjugate equals the inverse only for unit quaternions, and normalizing keeps rounding drift
    // from building up.
    localRotation = parent_ ? (parent_->rotation().conjugate() * world).normalized() : world;
}

void Transform::LookAt(Vec3 worldTarget, Vec3 up) {
    Vec3 d = worldTarget - position();
    if (d.sqrMagnitude() > Mathf::Epsilon) SetRotation(Quat::LookRotation(d, up));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Scale, rotate, then translate; InverseTransformPoint undoes these steps in the opposite
    // order.
    Vec3 p = localRotation * Vec3::Scale(localScale, local) + localPosition;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec3 q = localRotation.conjugate() * (p - localPosition);
    // A zero scale axis has no inverse, so its coordinate becomes 0 instead of infinity. Without
    // rotation, scale (2, 0, 1) turns the offset (4, 3, 5) into (2, 0, 5).
    auto inv = [](float s) { return std::fabs(s) > Mathf::Epsilon ? 1.0f / s : 0.0f; };
    return {q.x * inv(localScale.x), q.y * inv(localScale.y), q.z * inv(localScale.z)};
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // A transform cannot become its own descendant.
    for (Transform* t = newParent; t; t = t->parent_)
        if (t == this) return;
    // Read before relinking, since both values are computed through the old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
    }
    gameObject_.OnParentChanged();
}

void Transform::DetachSilently() {
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        parent_ = nullptr;
    }
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* c : children_)
        if (c->gameObject().name == name) return c;
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

}  // namespace Tarnwick::Platform
