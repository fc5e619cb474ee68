/*
 * Keeps the widgets' values within their rules and announces changes. A setter limits the value
 * first, compares it with the stored one, and stores it before raising the event, so handlers read
 * the new value and an unchanged one stays silent. The WithoutNotify forms skip the event, which
 * lets a handler rewrite its own widget without calling itself.
 */
#include "Widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GameObject.h"

namespace Tarnwick::Platform {

void Graphic::PointerEnter() {
    if (pointerInside_) return;
    pointerInside_ = true;
    onPointerEnter.Raise();
}

void Graphic::PointerExit() {
    if (!pointerInside_) return;
    pointerInside_ = false;
    onPointerExit.Raise();
}

void Image::SetFillAmount(float value) {
    // NaN (for example 0 ÷ 0) draws nothing rather than poisoning the widget.
    fillAmount_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

EventSystem& EventSystem::Of(Scene& scene) {
    if (auto* s = scene.GetSystem<EventSystem>()) return *s;
    return scene.AddSystem<EventSystem>();
}

void Selectable::Select() { EventSystem::Of(scene()).currentSelectedGameObject = this; }

bool Selectable::IsSelected() const {
    // Asks for the system directly instead of through Of, so that a mere query does not create
    // one.
    auto* s = scene().GetSystem<EventSystem>();
    return s && s->currentSelectedGameObject.get() == this;
}

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    ++clickCount_;
    onClick.Raise();
    return true;
}

float Slider::Clamp(float v) const {
    // std::clamp needs its low bound first, so a slider set up from 10 down to 0 still accepts 0
    // to 10.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    float next = Clamp(v);
    if (next == value_) return;
    value_ = next;
    onValueChanged.Raise(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clamp(v); }

std::string InputField::Limit(const std::string& value) const {
    if (characterLimit <= 0) return value;
    int points = 0;
    // With a limit of 2, "aéb" is cut at byte 3, where the third code point starts, so the two
    // bytes of "é" stay together.
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A code point starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80 && ++points > characterLimit) return value.substr(0, i);
    }
    return value;
}

void InputField::SetText(const std::string& value) {
    std::string next = Limit(value);
    if (next == text_) return;
    text_ = std::move(next);
    onValueChanged.Raise(text_);
}

void InputField::SetTextWithoutNotify(const std::string& value) { text_ = Limit(value); }

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
    return buf;
}

}  // namespace Tarnwick::Platform
