#pragma once
// Draws the scene's widgets with Dear ImGui and routes clicks, edits and
// pointer crossings back to them. Widgets carry no layout of their own, so
// each Canvas becomes one panel (by sorting order: top-left, top-right,
// bottom-left, bottom-right, then stacked) listing its objects in hierarchy
// order; sibling buttons share a row. Call between ImGui::NewFrame and Render.
#include <vector>

#include "platform/Ref.h"
#include "platform/Scene.h"

namespace Tarnwick::Platform {
class Graphic;
class GameObject;
}  // namespace Tarnwick::Platform

namespace Tarnwick::Render {

class WidgetDrawer {
public:
    void Draw(Platform::Scene& scene, float width, float height);
    int clicks() const { return clicks_; }
    int drawnWidgets() const { return drawn_; }

private:
    void DrawObject(Platform::GameObject& object);
    void DrawButtonRow(Platform::GameObject& object);
    bool DrawWidgets(Platform::GameObject& object);
    void Hovered(Platform::Graphic* graphic);

    std::vector<Platform::Ref<Platform::Graphic>> hovered_, hoveredNow_;
    int clicks_ = 0;
    int drawn_ = 0;
};

}  // namespace Tarnwick::Render
