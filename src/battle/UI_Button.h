#pragma once
#include "battle/UI_Button_Busy.h"
#include "platform/Ref.h"

namespace Tarnwick::UI {

class UI_Button : public Platform::Component {
public:
    Platform::Ref<UI_Button_Busy> buttonBusy;
};

}  // namespace Tarnwick::UI
