#pragma once
// The queue and timer marker on a battle button: an icon for one order, a
// count for more ("99+" from 100), and the preparation timer.
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"

namespace Tarnwick::UI {

class UI_Button_Busy : public Platform::Component {
public:
    int countBusy = 0;
    Platform::Ref<Platform::Image> icon;
    Platform::Ref<Platform::Text> textCount;
    Platform::Color busy{1.0f, 0.3f, 0.3f, 1};
    Platform::Color free{1, 1, 1, 1};
    Platform::Color textFree{1, 1, 1, 1};
    Platform::Color textBusy{1.0f, 0.3f, 0.3f, 1};
    // The unit group is full.
    bool isBusy = false;
    Platform::Ref<Platform::Image> iconTimer;
    // Fraction of the preparation time left, set by the base.
    float timer = 0;

    // The marker as this frame shows it; also run by Update.
    void Refresh();

protected:
    void Update() override { Refresh(); }
};

}  // namespace Tarnwick::UI
