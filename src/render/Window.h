#pragma once
// The desktop window: SDL2 + OpenGL 3.3 core + Dear ImGui. Each Frame() pumps
// SDL events into the input devices, updates input, steps the scene, then
// draws the scene graph, health bars and widgets, and plays sound cues.
// Free of SDL types so that the application needs no SDL headers.
#include <functional>
#include <memory>
#include <string>

#include "platform/Battlefield.h"
#include "platform/Cursor.h"
#include "platform/InputSystem.h"
#include "platform/Scene.h"
#include "render/Png.h"
#include "render/SceneAdapter.h"

namespace Tarnwick::Render {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::string title = "Tarnwick";
    bool vsync = true;
    bool fullscreen = false;
    float masterVolume = 0.8f;
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    float fontSize = 17;
};

struct FrameStats {
    int drawCalls = 0;
    int instances = 0;
    int widgets = 0;
    int soundsStarted = 0;
    int textures = 0;  // camera pictures drawn for widgets
    // Milliseconds of the last frame: scene step, frame building, drawing and present.
    double stepMs = 0, buildMs = 0, drawMs = 0;
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False (with a reason) when there is no display or no OpenGL 3.3 context.
    bool Open(const WindowOptions& options, std::string* error);
    // What to show and whom to feed; input, cursor, adapter and battlefield may be null.
    void Attach(Platform::Scene* scene, Platform::InputSystem* input, Platform::Cursor* cursor, SceneAdapter* adapter,
                const Platform::Battlefield* battlefield);
    // Steps the world in place of the window's own scene step and answers the
    // scene to draw, which may be another one than before (a scene load).
    using Stepper = std::function<Platform::Scene*(float frameTime)>;
    void SetStepper(Stepper stepper);
    void SetAdapter(SceneAdapter* adapter, const Platform::Battlefield* battlefield);
    // One of the graphics levels of render/Quality.h.
    void SetQualityLevel(int level);
    int qualityLevel() const { return quality_; }
    // One frame: events, input, scene step of frameTime seconds, draw, present.
    // False once the window was asked to close.
    bool Frame(float frameTime);
    // The next Frame keeps a copy of what it drew.
    void CaptureNextFrame() { captureNext_ = true; }
    const Image& captured() const { return captured_; }

    // Puts a key event on the window's own event queue, as the keyboard would
    // (for scripted runs); false for an unknown key name ("1", "f11", "escape").
    bool InjectKey(const std::string& keyName, bool down);
    // Moves the pointer to (x, y) in window coordinates and queues a left
    // button press or release there, as the mouse would.
    void InjectClick(int x, int y, bool down);
    // Moves the pointer to (x, y), as the mouse would, with the motion since the last place.
    void InjectMotion(int x, int y);
    // One wheel step: positive turns it away from the player.
    void InjectWheel(float steps);
    // Types text into the focused field, as a keyboard's text input would.
    void InjectText(const std::string& utf8);
    // Window coordinates (the pointer's) of a canvas point, for scripted clicks.
    Platform::Vec2 CanvasToWindow(Platform::Vec2 canvasPoint) const;

    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    void SetMasterVolume(float volume);
    float masterVolume() const { return masterVolume_; }
    std::string rendererString() const;
    bool audioOpen() const;
    const FrameStats& stats() const { return stats_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool captureNext_ = false;
    bool fullscreen_ = false;
    Image captured_;
    FrameStats stats_;
    int width_ = 0, height_ = 0;
    int quality_ = 4;
    float masterVolume_ = 0.8f;
};

}  // namespace Tarnwick::Render
