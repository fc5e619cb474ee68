#pragma once
// Draws the scene's widgets with Dear ImGui and routes clicks, edits and
// pointer crossings back to them. Widget places are in canvas units (1920 x
// 1080, origin top left), scaled to fit the window and centred. Canvases are
// drawn by sorting order, each in two passes: controls and images in
// hierarchy order (a panel before the buttons on it, a button before the
// fills and markers inside it), then every text, so that texts stay
// readable; a canvas nested in another is drawn in its own turn. The pointer
// belongs to the highest canvas with a control or an image that catches it
// under the pointer: only that canvas's widgets are hovered and pressed, so
// a window over the menu keeps clicks from the menu beneath. Call between
// ImGui::NewFrame and Render.
#include <functional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Scene.h"

namespace Tarnwick::Platform {
class Canvas;
class Graphic;
class GameObject;
}  // namespace Tarnwick::Platform

namespace Tarnwick::Render {

struct CanvasFit {
    float scale = 1;
    Platform::Vec2 offset;
    // Window pixels of a canvas point.
    Platform::Vec2 ToScreen(Platform::Vec2 p) const { return offset + p * scale; }
    static CanvasFit For(float width, float height);
};

class WidgetDrawer {
public:
    // The GL texture of a camera picture by name (0: none yet); raw images show it.
    std::function<unsigned(const std::string&)> textureOf;

    // Before ImGui::NewFrame (after the back-end's): which canvas takes the
    // pointer where it is now, so that ImGui hovers that canvas's window.
    void Prepare(Platform::Scene& scene, float width, float height, Platform::Vec2 mouse);
    void Draw(Platform::Scene& scene, float width, float height, Platform::Vec2 mouse);
    int clicks() const { return clicks_; }
    int drawnWidgets() const { return drawn_; }

private:
    enum class Layer { Shapes, Texts };
    void DrawObject(Platform::GameObject& object, int depth, Layer layer);
    void DrawWidgets(Platform::GameObject& object, Layer layer);
    // Whether a control or an image that catches the pointer lies under it in this canvas.
    bool CatchesPointer(const Platform::GameObject& object, int depth) const;

    CanvasFit fit_;
    Platform::Vec2 mouse_;
    std::vector<Platform::Ref<Platform::Graphic>> hovered_, hoveredNow_;
    std::vector<Platform::Canvas*> SortedCanvases(Platform::Scene& scene) const;
    static std::string WindowTitle(const Platform::Canvas& canvas);
    // The canvas that takes the pointer this frame, and whether the one being drawn is it.
    const Platform::Canvas* owner_ = nullptr;
    bool pointerCanvas_ = false;
    int clicks_ = 0;
    int drawn_ = 0;
};

}  // namespace Tarnwick::Render
