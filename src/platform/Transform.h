/*
 * Defines the tree node behind a game object's pose. The local pose is public and may be written
 * directly, with no update call, because world values are derived when read. The links are
 * private: they change through SetParent, or through DetachSilently for the scene, and the raw
 * pointers own nothing.
 */
#pragma once
#include <string_view>
#include <vector>

#include "Math.h"

namespace Tarnwick::Platform {

class GameObject;

// Position, rotation and scale relative to the parent. World values are
// computed on demand from the parent chain.
class Transform {
public:
    explicit Transform(GameObject& owner) : gameObject_(owner) {}
    // Parents and children hold this object's address, so a copy would claim a parent whose child
    // list does not mention it.
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return gameObject_; }

    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::one();

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(Vec3 world);
    void SetRotation(Quat world);
    // The order does not matter: each setter converts through the parent's pose and neither reads
    // this node's own.
    void SetPositionAndRotation(Vec3 p, Quat r) { SetPosition(p); SetRotation(r); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    Vec3 localEulerAngles() const { return localRotation.eulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    void SetLocalEulerAngles(Vec3 e) { localRotation = Quat::Euler(e); }

    void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
    // Multiplying on the right turns about the node's own axes, whereas Translate moves along the
    // world axes.
    void Rotate(Vec3 eulerDegrees) { localRotation = localRotation * Quat::Euler(eulerDegrees); }
    void LookAt(Vec3 worldTarget, Vec3 up = Vec3::up());

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    // Uses rotation alone, so position and scale have no effect on a direction.
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return rotation().conjugate() * world; }

    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world pose; otherwise the local values are kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // at() throws for a bad index; -1 becomes a huge size_t and throws too.
    Transform* GetChild(int i) const { return children_.at(static_cast<std::size_t>(i)); }
    Transform* Find(const std::string_view name) const;
    Transform* root();
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;

private:
    friend class Scene;
    // Unlinks without the activation hooks; used when a subtree is freed.
    void DetachSilently();
    GameObject& gameObject_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace Tarnwick::Platform
