/*
 * Keeps the shared pointer-over-interface flag in Constants current. Awake subscribes to the enter
 * and exit events of the graphics on its own object, and those handlers set or clear the flag;
 * OnDestroy drops the subscriptions.
 */
#include "menu/UI_Enter.h"

#include "account/Constants.h"
#include "platform/GameObject.h"
#include "platform/Widgets.h"

namespace Tarnwick::UI {

using Oskan::Constants;

void UI_Enter::Awake() {
    for (Platform::Graphic* g : gameObject().GetComponents<Platform::Graphic>()) {
        pointer_.Add(g->onPointerEnter.Subscribe([this] { OnPointerEnter(); }));
        pointer_.Add(g->onPointerExit.Subscribe([this] { OnPointerExit(); }));
    }
}

void UI_Enter::OnDestroy() { pointer_.Clear(); }

void UI_Enter::OnPointerEnter() { Constants::SetEneringUI(true); }

void UI_Enter::OnPointerExit() { Constants::SetEneringUI(false); }

void UI_Enter::OnExit() { Constants::SetEneringUI(false); }

void AddPointerTracking(Platform::GameObject& root) {
    for (Platform::Selectable* s : root.GetComponentsInChildren<Platform::Selectable>(true)) {
        Platform::GameObject& o = s->gameObject();
        // The check lets this run again on the same root: a second UI_Enter would subscribe to the
        // same graphics twice.
        if (!o.GetComponent<UI_Enter>()) o.AddComponent<UI_Enter>();
    }
}

}  // namespace Tarnwick::UI
