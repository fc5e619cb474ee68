#pragma once
// The menu showcase: turns the showcase unit by itself and by dragging, and
// swaps it for another race and unit type.
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "units/System_Unit.h"

namespace Tarnwick::UI {

class UI_RenderObject_Rotate : public Platform::Component {
public:
    using ChangeDummy = Platform::Event<System::System_Unit*>;

    // Degrees per second while idle.
    float freeSpeedRotation = 20;
    Platform::Ref<System::System_Unit> unitDummy;
    // Raised with the showcase unit after its race or type changed, before it rebuilds.
    ChangeDummy ChangeDummyEvent;
    bool freeRotation = false;
    float delta = 0;
    float timerFreeRot = 0;
    float timerFreeRotStart = 5;

    void SetDummy(int numberRace, int numberUnitType);
    void RotateDummy(float rate);
    // Scene binding: idle turning resumes.
    void SetFreeRotate() { freeRotation = true; }
    void GetMouseDeltaY(Platform::Vec2 d);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Platform::Subscription cameraDelta_;
};

}  // namespace Tarnwick::UI
