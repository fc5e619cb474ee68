#pragma once
// A weak reference to a transform: transforms live inside their objects, so
// the handle watches the object.
#include "GameObject.h"

namespace Tarnwick::Platform {

class TransformRef {
public:
    TransformRef() = default;
    TransformRef(std::nullptr_t) {}
    TransformRef(Transform* t) : object_(t ? &t->gameObject() : nullptr) {}
    TransformRef(Transform& t) : object_(&t.gameObject()) {}

    Transform* get() const {
        GameObject* o = object_.get();
        return o ? &o->transform() : nullptr;
    }
    Transform* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const TransformRef& o) const { return get() == o.get(); }
    bool operator==(const Transform* t) const { return get() == t; }
    GameObject* gameObject() const { return object_.get(); }
    void reset() { object_.reset(); }

private:
    Ref<GameObject> object_;
};

}  // namespace Tarnwick::Platform
