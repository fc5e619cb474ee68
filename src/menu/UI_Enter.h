#pragma once
// Tells the hub while the pointer is over the control this component sits on,
// so that the battle camera and the showcase know a drag belongs to the interface.
#include "platform/Component.h"
#include "platform/Event.h"

namespace Tarnwick::Platform {
class GameObject;
}

namespace Tarnwick::UI {

class UI_Enter : public Platform::Component {
public:
    void OnPointerEnter();
    void OnPointerExit();
    // Scene binding: the pointer no longer counts as over the interface.
    void OnExit();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Platform::Subscriptions pointer_;
};

// Adds a UI_Enter to every control (button, slider, field) under root that has
// none, for screens built elsewhere such as the battle HUD.
void AddPointerTracking(Platform::GameObject& root);

}  // namespace Tarnwick::UI
