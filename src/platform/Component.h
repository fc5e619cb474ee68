#pragma once
#include <cstddef>

#include "Ref.h"

namespace Tarnwick::Platform {

class GameObject;
class Transform;
class Scene;
class Collider;

// Behaviour attached to a GameObject. The scene calls the hooks in the order
// written in Scene.h; a hook never runs on a component of a freed object.
class Component : public Object {
public:
    ~Component() override = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    // Delivered to every awake component of an active object, enabled or not,
    // so that a behaviour can enable itself in response.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    template <typename T>
    T* GetComponent() const;

protected:
    // Engine-level components (colliders, bodies, agents) register with their
    // scene systems here; game logic uses Awake and OnDestroy instead.
    virtual void OnAttached() {}
    virtual void OnDetached() {}

private:
    friend class GameObject;
    friend class Scene;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableDelivered_ = false;
    bool destroyRequested_ = false;
    std::size_t sceneIndex_ = 0;
};

}  // namespace Tarnwick::Platform
