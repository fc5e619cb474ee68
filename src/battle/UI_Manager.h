#pragma once
// The battle HUD of the local player. The base drives its unit and upgrade
// button markers through these fields.
#include <vector>

#include "battle/UI_Button.h"
#include "platform/Ref.h"

namespace Tarnwick::UI {

class UI_Manager : public Platform::Component {
public:
    std::vector<Platform::Ref<UI_Button>> buttonUnits;
    Platform::Ref<UI_Button> buttonBuilding;

    // Every unit button's marker shows whether the unit group is full.
    void ButtonsBusy(bool busy) {
        for (auto& b : buttonUnits)
            if (b && b->buttonBusy) b->buttonBusy->isBusy = busy;
    }
    UI_Button_Busy* UnitBusy(int numberUnit) const {
        if (numberUnit < 0 || numberUnit >= static_cast<int>(buttonUnits.size())) return nullptr;
        UI_Button* b = buttonUnits[static_cast<std::size_t>(numberUnit)].get();
        return b ? b->buttonBusy.get() : nullptr;
    }
    UI_Button_Busy* BuildingBusy() const { return buttonBuilding ? buttonBuilding->buttonBusy.get() : nullptr; }
};

}  // namespace Tarnwick::UI
