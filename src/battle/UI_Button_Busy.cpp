/*
 * Redraws the queue marker from countBusy, isBusy and timer, which other code sets; nothing is
 * cached, so a change shows at the next Refresh.
 */
#include "battle/UI_Button_Busy.h"

#include <string>

namespace Tarnwick::UI {

void UI_Button_Busy::Refresh() {
    Platform::Image* i = icon.get();
    Platform::Text* count = textCount.get();
    Platform::Image* clock = iconTimer.get();
    if (count) count->color = isBusy ? textBusy : textFree;
    if (i) i->color = isBusy ? busy : Platform::Color::black();
    if (clock) clock->color = isBusy ? busy : free;

    // With no orders the whole marker is hidden, and the early return leaves the old text and fill
    // unused.
    if (countBusy <= 0) {
        if (i) i->SetEnabled(false);
        if (count) count->SetEnabled(false);
        if (clock) clock->SetEnabled(false);
        return;
    }
    if (countBusy == 1) {
        if (i) i->SetEnabled(true);
        if (count) count->SetEnabled(false);
    } else {
        if (i) i->SetEnabled(false);
        if (count) {
            count->SetEnabled(true);
            count->text = countBusy >= 100 ? "99+" : std::to_string(countBusy);
        }
    }
    if (clock) {
        clock->SetEnabled(true);
        // A timer at or below 0 draws a full clock, not an empty one.
        clock->SetFillAmount(timer <= 0 ? 1.0f : timer);
    }
}

}  // namespace Tarnwick::UI
