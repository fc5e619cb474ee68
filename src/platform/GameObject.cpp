/*
 * Works out whether an object is active in its scene and sends its components the matching Awake,
 * OnEnable and OnDisable hooks. A change to an object's own flag or to its parent leads to
 * RefreshActive, which compares the new state with the stored one, notifies the components and
 * then descends to the children.
 */
#include "GameObject.h"

#include "Scene.h"

namespace Tarnwick::Platform {

GameObject::GameObject(Scene& scene, std::string objectName)
    : name(std::move(objectName)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    RefreshActive();
}

void GameObject::OnParentChanged() {
    scene_.physics.InvalidateBodies();
    RefreshActive();
}

bool GameObject::ParentActive() const {
    Transform* p = transform_.parent();
    return !p || p->gameObject().activeInHierarchy_;
}

void GameObject::RefreshActive() {
    // An object marked for destruction may still go inactive, but once inactive it cannot come
    // back.
    if (destroyRequested_ && activeInHierarchy_ == false) return;
    bool now = activeSelf_ && !building_ && ParentActive();
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Index loops: hooks may add components.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (now) {
            WakeComponent(c);
            if (!activeInHierarchy_) return;  // a hook deactivated us; that call finished the work
        } else if (c.onEnableDelivered_) {
            // Cleared before the hook runs, so a nested call from OnDisable cannot deliver it
            // twice.
            c.onEnableDelivered_ = false;
            c.OnDisable();
        }
    }
    // A copy, because hooks may change the child list during the loop.
    auto children = transform_.children();
    for (Transform* ch : children) ch->gameObject().RefreshActive();
}

void GameObject::WakeComponent(Component& c) {
    if (c.destroyRequested_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Every condition is tested after Awake, which may itself disable the component or deactivate
    // the object.
    if (activeInHierarchy_ && c.enabled_ && !c.onEnableDelivered_ && !c.destroyRequested_) {
        c.onEnableDelivered_ = true;
        c.OnEnable();
    }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.gameObject_ = this;
    components_.push_back(std::move(c));
    scene_.Register(ref);
    ref.OnAttached();
    if (activeInHierarchy_) WakeComponent(ref);
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // Before Awake only the flag is stored; WakeComponent reads it later.
    if (!awoken_ || !gameObject_->activeInHierarchy()) return;
    if (value && !onEnableDelivered_ && !destroyRequested_) {
        onEnableDelivered_ = true;
        OnEnable();
    } else if (!value && onEnableDelivered_) {
        onEnableDelivered_ = false;
        OnDisable();
    }
}

}  // namespace Tarnwick::Platform
