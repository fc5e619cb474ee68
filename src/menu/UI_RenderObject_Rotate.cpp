#include "menu/UI_RenderObject_Rotate.h"

#include "account/Constants.h"
#include "input/Input_Transmitting.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace Tarnwick::UI {

using Input::Input_Transmitting;
using Oskan::Constants;

namespace {
// A drag of one unit of camera delta turns the showcase by this many degrees per second.
constexpr float kDragRate = 150;
}  // namespace

void UI_RenderObject_Rotate::Start() {
    freeRotation = true;
    timerFreeRot = timerFreeRotStart;
    cameraDelta_ =
        Input_Transmitting::OnChangeCameraDelta_Event.Subscribe([this](Platform::Vec2 d) { GetMouseDeltaY(d); });
}

void UI_RenderObject_Rotate::OnDestroy() { cameraDelta_.Reset(); }

void UI_RenderObject_Rotate::Update() {
    const float dt = scene().time.deltaTime;
    delta = dt;
    if (freeRotation) RotateDummy(freeSpeedRotation);
    if (timerFreeRot <= 0)
        freeRotation = true;
    else
        timerFreeRot -= dt;
}

void UI_RenderObject_Rotate::RotateDummy(float rate) {
    Platform::Vec3 e = transform().eulerAngles();
    e.y += delta * rate;
    transform().SetEulerAngles(e);
}

void UI_RenderObject_Rotate::GetMouseDeltaY(Platform::Vec2 d) {
    // On a desktop only a drag that starts over the interface's showcase turns it.
    const bool dragging = Constants::mobilePlatform ? Input_Transmitting::actionCameraMove
                                                    : Input_Transmitting::actionCameraMove && Constants::enteringUI;
    if (!dragging) return;
    freeRotation = false;
    RotateDummy(d.x * kDragRate);
    timerFreeRot = timerFreeRotStart;
}

void UI_RenderObject_Rotate::SetDummy(int numberRace, int numberUnitType) {
    System::System_Unit* unit = unitDummy.get();
    if (!unit) return;
    unit->numberUnitRace = numberRace;
    unit->numberUnitType = numberUnitType;
    unit->gameObject().SetActive(true);
    ChangeDummyEvent.Raise(unit);
    // A listener may have removed the unit.
    if (System::System_Unit* u = unitDummy.get()) u->SetupUnit();
}

}  // namespace Tarnwick::UI
