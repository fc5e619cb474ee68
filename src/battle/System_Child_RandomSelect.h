#pragma once
#include "platform/Scene.h"

namespace Tarnwick::System {

// Shows one of its object's children, chosen uniformly, when started.
class System_Child_RandomSelect : public Platform::Component {
protected:
    void Start() override {
        const int count = transform().childCount();
        if (count == 0) return;
        transform().GetChild(scene().random.Range(0, count))->gameObject().SetActive(true);
    }
};

}  // namespace Tarnwick::System
