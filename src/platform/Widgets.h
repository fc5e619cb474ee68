#pragma once
// Interface widgets. Headless they are plain data on scene objects: the game
// writes texts, fills and colours and presses controls through the same calls
// that the window's input would make; the window draws them.
//
// A hidden object (GameObject::SetActive(false)) hides its whole subtree; a
// disabled widget component (SetEnabled(false)) is not drawn by itself.
// Places are in canvas units (a 1920 × 1080 reference, origin top left).
#include <functional>
#include <string>
#include <vector>

#include "Component.h"
#include "Event.h"
#include "Math.h"
#include "Ref.h"
#include "Scene.h"

namespace Tarnwick::Platform {

class Button;

// A surface widgets are drawn on; the window draws canvases by sort order.
class Canvas : public Component {
public:
    int sortingOrder = 0;
};

// Base of every drawn widget: colour and the pointer hooks.
class Graphic : public Component {
public:
    Color color = Color::white();
    Vec2 position;  // top left corner
    Vec2 size{100, 30};
    bool raycastTarget = true;

    Event<> onPointerEnter;
    Event<> onPointerExit;
    bool pointerInside() const { return pointerInside_; }
    // Called by the window (or a test) as the pointer crosses the widget.
    void PointerEnter();
    void PointerExit();

private:
    bool pointerInside_ = false;
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    std::string sprite;
    Type type = Type::Simple;
    // Fraction drawn of a filled image, kept in [0, 1].
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float value);

private:
    float fillAmount_ = 1.0f;
};

class RawImage : public Graphic {
public:
    std::string texture;
};

// Which control is selected (highlighted); one per scene.
class EventSystem : public SceneSystem {
public:
    static EventSystem& Of(Scene& scene);
    Ref<Component> currentSelectedGameObject;
};

class Selectable : public Graphic {
public:
    bool interactable = true;
    void Select();
    bool IsSelected() const;
};

class Button : public Selectable {
public:
    Event<> onClick;
    // A press as the window delivers it: nothing happens unless the control
    // can be used (interactable, enabled and shown).
    bool Click();
    int clickCount() const { return clickCount_; }

private:
    int clickCount_ = 0;
};

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    float value() const { return value_; }
    // Clamps (and rounds for whole numbers); raises the event when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

private:
    float Clamp(float v) const;
    float value_ = 0;
};

class InputField : public Selectable {
public:
    enum class ContentType { Standard, Password };
    int characterLimit = 0;  // 0: no limit
    // A password field is drawn masked and cannot be copied from.
    ContentType contentType = ContentType::Standard;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    const std::string& text() const { return text_; }
    // Keeps at most characterLimit characters (UTF-8 code points).
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    void EndEdit() { onEndEdit.Raise(text_); }

private:
    std::string Limit(const std::string& value) const;
    std::string text_;
};

class ScrollRect : public Component {
public:
    Ref<GameObject> content;
    bool horizontal = false;
    bool vertical = true;
    // 0 bottom/left .. 1 top/right.
    Vec2 normalizedPosition{0, 1};
};

// A new child object of parent carrying widget W at `at` (top left) with `size`.
template <typename W>
W* AddWidget(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    GameObject* o = parent.scene().CreateGameObject(name, &parent.transform());
    auto* w = o->AddComponent<W>();
    w->position = at;
    w->size = size;
    return w;
}

// Formats a float as the general format with up to 7 significant digits and
// no group separators: 85.05 → "85.05", 30 → "30", 1e7 → "1E+07".
std::string FormatFloat(float value);

}  // namespace Tarnwick::Platform
