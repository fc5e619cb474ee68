#pragma once
#include "platform/Component.h"

namespace Tarnwick::UI {

// The queue and timer marker on a battle button.
class UI_Button_Busy : public Platform::Component {
public:
    int countBusy = 0;
    bool isBusy = false;
    float timer = 0;
};

}  // namespace Tarnwick::UI
