/*
 * Defines the object that owns a transform and a list of components, with typed lookups over
 * itself, its children and its parents. AddComponent builds a component and passes it to Attach,
 * which links it to the object and the scene and wakes it if the object is active. Lookups use
 * dynamic_cast, so asking for a base class also finds derived components. The inline Component
 * accessors at the end go through the owning object and need it to be set.
 */
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Component.h"
#include "PhysicsLayer.h"
#include "Transform.h"

namespace Tarnwick::Platform {

class Scene;

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    std::string name;
    PhysicsLayer layer;
    std::string tag;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    bool destroyRequested() const { return destroyRequested_; }

    // On an active object Awake and OnEnable can run before this returns, so settings made through
    // the returned pointer come too late for them. The object keeps ownership.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    // With several matches the one attached first wins; null when there is none.
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth-first, this object first; inactive objects only when asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        // An inactive object hides its whole subtree, since nothing below it can be active in the
        // hierarchy.
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (auto* t = ch->gameObject().template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // The search starts at this object itself and ignores active state.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().template GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Called by Transform when the parent changes.
    void OnParentChanged();

private:
    friend class Scene;
    friend class Component;
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* c : GetComponents<T>()) out.push_back(c);
        for (Transform* ch : transform_.children())
            ch->gameObject().template CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c);
    bool ParentActive() const;
    // Recomputes activeInHierarchy for this subtree and delivers the hooks.
    void RefreshActive();
    void WakeComponent(Component& c);

    Scene& scene_;
    Transform transform_;
    // Declared after transform_, so components are destroyed first and their destructors can still
    // reach the transform.
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    // Cached result of RefreshActive. It starts false, so the first switch to true delivers the
    // hooks.
    bool activeInHierarchy_ = false;
    bool destroyRequested_ = false;
    // While true, RefreshActive treats the object as inactive whatever activeSelf_ says.
    bool building_ = false;
    std::size_t slot_ = 0;
};

// These bodies stand here because they need the complete GameObject type.
inline Transform& Component::transform() const { return gameObject_->transform(); }
inline Scene& Component::scene() const { return gameObject_->scene(); }
inline bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }
template <typename T>
T* Component::GetComponent() const {
    return gameObject_->template GetComponent<T>();
}

}  // namespace Tarnwick::Platform
