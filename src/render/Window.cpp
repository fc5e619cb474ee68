/*
 * Runs the desktop window around an Impl that owns the SDL window, GL context, renderer, frame
 * builders, widgets and audio, and that borrows the scene, input, cursor and adapter. Open must
 * succeed before the first Frame, since Frame uses ImGui's context. Within a frame, events go to
 * ImGui and then through Feed to the input devices, and the scene steps on that input before it is
 * built into a Frame, drawn, overlaid with bars and widgets, and presented. The Inject methods
 * push SDL events on the same queue, so scripted input takes the same path as real input.
 */
#include "render/Window.h"

#include <GL/glew.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

#include "platform/Camera.h"
#include "platform/DataError.h"
#include "platform/GameObject.h"
#include "platform/Widgets.h"
#include "render/Audio.h"
#include "render/FrameBuilder.h"
#include "render/GlRenderer.h"
#include "render/Quality.h"
#include "render/SdlKeys.h"
#include "render/WidgetDrawer.h"

namespace Tarnwick::Render {

using namespace Platform;

// Must stay at one address: both builders are constructed with library, which is therefore
// declared before them, and the textureOf callback captures this. Window keeps it behind a
// unique_ptr.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool imgui = false;
    bool sdlVideo = false;
    GlRenderer renderer;
    MeshLibrary library;
    // Quality(4) matches the starting value of Window's quality_. Change both together, or
    // qualityLevel() reports a level that is not in force.
    FrameBuilder builder{library, Quality(4).farDetailDistance};
    // Camera pictures (the menu showcase) have their own tracks and no sound.
    FrameBuilder viewBuilder{library, 0.0f};
    // frame is also read after the scene is drawn, for the bars, sounds and stats. viewFrame is
    // scratch space, refilled for each camera picture.
    Render::Frame frame, viewFrame;
    Window::Stepper stepper;
    WidgetDrawer widgets;
    AudioOutput audio;
    // These four are borrowed and not deleted here. The destructor still calls input to remove the
    // devices, so the InputSystem must outlive the window.
    Scene* scene = nullptr;
    InputSystem* input = nullptr;
    Cursor* cursor = nullptr;
    SceneAdapter* adapter = nullptr;
    // An id of 0 means no device; FollowTouchDevices relies on it to tell whether a touchscreen
    // has been added.
    DeviceId keyboard = 0, mouse = 0, touchscreen = 0;
    bool quit = false;
    int windowedW = 0, windowedH = 0;  // size to return to when leaving full screen

    Impl() {
        viewBuilder.cues = false;
        widgets.textureOf = [this](const std::string& name) { return renderer.TextureOf(name); };
    }

    // Also cleans up after an Open that stopped halfway, so each part is checked first. The order
    // matters: the renderer and ImGui's GL back-end free GL objects and need the context, which in
    // turn goes before its window.
    ~Impl() {
        if (input) {
            input->RemoveDevice(keyboard);
            input->RemoveDevice(mouse);
            input->RemoveDevice(touchscreen);
        }
        audio.Close();
        renderer.Release();
        if (imgui) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // SDL counts the users of each subsystem, so this gives back only the window's own share
        // and leaves video running for another user in the process.
        if (sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // The last user of SDL closes its process-wide parts (the D-Bus connection).
        if (sdlVideo && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    void Feed(const SDL_Event& e, int w, int h, bool typing);
    // A touchscreen device exists while SDL knows a touch device (added and
    // removed as screens come and go, and on a first touch).
    void FollowTouchDevices(bool touched = false);
    void DrawBars(float w, float h);
    void DrawCameraTextures(int& count);
};

namespace {

// Keeps every library loaded so far (the GL driver and what it pulled in) in
// memory until the process ends: SDL unloads the driver at video quit, and
// what a driver keeps for the process then shows as leaks of unknown origin
// in sanitizer runs instead of being attributed to its library.
void PinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // RTLD_NOLOAD loads nothing new, it only finds a library that is already in memory,
            // and RTLD_NODELETE then marks it to stay. Entries with an empty name, such as the
            // main program, are skipped.
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace

Window::Window() : impl_(std::make_unique<Impl>()) {}
// Defined here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
Window::~Window() = default;

// Each resource is stored in impl_ as soon as it exists, so a failing step can simply return and
// leave the cleanup to the destructor.
bool Window::Open(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("no display: ") + SDL_GetError());
    impl_->sdlVideo = true;
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreen_ = options.fullscreen;
    impl_->windowedW = options.width;
    impl_->windowedH = options.height;
    impl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                     options.height, flags);
    if (!impl_->window) return fail(std::string("cannot create the window: ") + SDL_GetError());
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    // Late swap tearing first, then plain vsync; some drivers refuse -1.
    if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    glewExperimental = GL_TRUE;
    GLenum g = glewInit();
    // GLEW 2.2 reports "no GLX display" under EGL/Wayland while the entry points still load.
    if (g != GLEW_OK && g != GLEW_ERROR_NO_GLX_DISPLAY)
        return fail(std::string("GLEW: ") + reinterpret_cast<const char*>(glewGetErrorString(g)));
    glGetError();  // glewInit leaves GL_INVALID_ENUM on core contexts
    // The renderer can start only once GLEW has loaded the GL entry points. Libraries are pinned
    // after that, when the context has already brought the driver into memory.
    if (!impl_->renderer.Init(error)) return false;
    PinLoadedLibraries();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither reads nor writes its layout file in the working directory.
    io.IniFilename = nullptr;
    // The file is tested first because ImGui asserts on a font it cannot open. If it is missing,
    // ImGui falls back to its built-in font.
    if (std::ifstream(options.fontPath).good())
        io.Fonts->AddFontFromFileTTF(options.fontPath.c_str(), options.fontSize, nullptr, io.Fonts->GetGlyphRangesCyrillic());
    ImGui::StyleColorsDark();
    // Buttons stand out from the dark panels they sit on.
    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_Button] = {0.22f, 0.42f, 0.66f, 0.92f};
    style.Colors[ImGuiCol_ButtonHovered] = {0.30f, 0.54f, 0.82f, 1.0f};
    style.Colors[ImGuiCol_ButtonActive] = {0.18f, 0.36f, 0.60f, 1.0f};
    style.FrameRounding = 4.0f;
    ImGui_ImplSDL2_InitForOpenGL(impl_->window, impl_->context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // Set only after both back-ends have started, because the destructor shuts down both on the
    // strength of this one flag.
    impl_->imgui = true;

    impl_->audio.Open();  // silent without a device
    SetMasterVolume(options.masterVolume);
    SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
    return true;
}

// Passing the same input again adds no second keyboard and mouse, so this can be repeated for a
// new scene. A null input leaves the one attached before in place.
void Window::Attach(Scene* scene, InputSystem* input, Cursor* cursor, SceneAdapter* adapter, const Battlefield* battlefield) {
    impl_->scene = scene;
    impl_->cursor = cursor;
    SetAdapter(adapter, battlefield);
    if (input && input != impl_->input) {
        impl_->input = input;
        impl_->keyboard = input->AddDevice(DeviceLayout::Keyboard);
        impl_->mouse = input->AddDevice(DeviceLayout::Mouse);
        impl_->FollowTouchDevices();
    }
}

void Window::SetAdapter(SceneAdapter* adapter, const Battlefield* battlefield) {
    // Looks are taken once per adapter: the game's stepper hands its adapter over every frame.
    if (adapter && adapter != impl_->adapter) impl_->library.AddLooks(adapter->ModelLooks());
    impl_->adapter = adapter;
    impl_->builder.SetBattlefield(battlefield);
}

// An empty stepper hands stepping back to Frame, which then steps the attached scene itself.
void Window::SetStepper(Stepper stepper) { impl_->stepper = std::move(stepper); }

// Glows follow the level in both builders, but the far detail distance changes only in the main
// one; the camera pictures keep the 0 given at construction.
void Window::SetQualityLevel(int level) {
    const QualityLevel& q = Quality(level);
    quality_ = std::clamp(level, 0, static_cast<int>(kQualityLevels.size()) - 1);
    impl_->builder.farDetailDistance = q.farDetailDistance;
    impl_->builder.glows = q.glows;
    impl_->viewBuilder.glows = q.glows;
}

void Window::SetFullscreen(bool on) {
    if (!impl_->window || on == fullscreen_) return;
    // The size is read before the switch, since afterwards SDL reports the full-screen size. A
    // window resized to 1600 x 900 thus comes back at 1600 x 900, not at the size it was opened
    // with.
    if (on) SDL_GetWindowSize(impl_->window, &impl_->windowedW, &impl_->windowedH);
    // If SDL refuses, fullscreen_ stays as it was, so fullscreen() keeps matching the screen.
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen_ = on;
    // Without a window manager nothing restores the old size; ask for it.
    if (!on && impl_->windowedW > 0) SDL_SetWindowSize(impl_->window, impl_->windowedW, impl_->windowedH);
}

bool Window::InjectKey(const std::string& keyName, bool down) {
    auto key = KeyFromName(keyName);
    if (!key || !impl_->window) return false;
    // Searches the key table backwards: the first scancode that maps to the named key is sent. The
    // result is false if no scancode maps to it or SDL does not accept the event.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (KeyFromScancode(sc) == key) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.windowID = SDL_GetWindowID(impl_->window);
            e.key.keysym.scancode = static_cast<SDL_Scancode>(sc);
            e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
            return SDL_PushEvent(&e) == 1;
        }
    return false;
}

void Window::InjectClick(int x, int y, bool down) {
    if (!impl_->window) return;
    // The pointer moves first because a button event gives ImGui no position: widgets are hit
    // where ImGui believes the pointer to be, not at the event's x and y.
    SDL_WarpMouseInWindow(impl_->window, x, y);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(impl_->window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void Window::InjectMotion(int x, int y) {
    if (!impl_->window) return;
    int ox = 0, oy = 0;
    // The old place is read before the warp, which may already update it. Going from (100, 50) to
    // (130, 40) gives a relative motion of (30, -10), which Feed turns into (30, 10) with y
    // upwards.
    SDL_GetMouseState(&ox, &oy);
    SDL_WarpMouseInWindow(impl_->window, x, y);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(impl_->window);
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = x - ox;
    e.motion.yrel = y - oy;
    e.motion.state = SDL_GetMouseState(nullptr, nullptr);
    SDL_PushEvent(&e);
}

void Window::InjectWheel(float steps) {
    if (!impl_->window) return;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(impl_->window);
    // The whole-number field drops fractions, so half a step becomes 0 here. Feed reads preciseY
    // instead and queues 0.5 * 120 = 60.
    e.wheel.y = static_cast<Sint32>(steps);
    e.wheel.preciseY = steps;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void Window::InjectText(const std::string& utf8) {
    if (!impl_->window) return;
    // An event carries at most 31 bytes; cut between characters.
    std::size_t at = 0;
    while (at < utf8.size()) {
        // Takes up to 31 bytes, then steps back while the next piece would begin with a UTF-8
        // continuation byte (10xxxxxx). Twenty two-byte letters make 40 bytes: byte 31 is a
        // continuation, so the first event takes 30 bytes and the second the other 10.
        std::size_t end = std::min(utf8.size(), at + sizeof(SDL_TextInputEvent::text) - 1);
        while (end > at && end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(impl_->window);
        // The event was zeroed, so the byte after the copied text already ends the string.
        std::copy(utf8.begin() + static_cast<std::ptrdiff_t>(at), utf8.begin() + static_cast<std::ptrdiff_t>(end),
                  e.text.text);
        SDL_PushEvent(&e);
        at = end;
    }
}

// Uses the window size and not the pixel size, just as Frame does for the widgets, so that a click
// injected at the result meets the widget drawn there.
Vec2 Window::CanvasToWindow(Vec2 canvasPoint) const {
    int w = 0, h = 0;
    if (impl_->window) SDL_GetWindowSize(impl_->window, &w, &h);
    return CanvasFit::For(static_cast<float>(w), static_cast<float>(h)).ToScreen(canvasPoint);
}

void Window::SetMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    impl_->audio.SetMasterVolume(masterVolume_);
}
std::string Window::rendererString() const { return impl_->renderer.rendererString(); }
bool Window::audioOpen() const { return impl_->audio.isOpen(); }

namespace {

// Keys that type a character: while a text field has the keyboard they go to
// the field only. Enter, Escape, Tab and the function keys still reach the
// input actions, so that Enter submits a form.
bool TypesText(SDL_Keycode key) {
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_TAB) return false;
    if (key >= SDLK_F1 && key <= SDLK_F12) return false;
    // Everything else counts as typing, including Backspace, the arrows and Shift, which edit the
    // text or move in it.
    return true;
}

}  // namespace

// Acts only when presence changes, so calling it every frame is cheap. A touch counts as presence
// even while SDL still reports no touch device.
void Window::Impl::FollowTouchDevices(bool touched) {
    if (!input) return;
    const bool present = touched || SDL_GetNumTouchDevices() > 0;
    if (present && !touchscreen) {
        touchscreen = input->AddDevice(DeviceLayout::Touchscreen);
    } else if (!present && touchscreen) {
        input->RemoveDevice(touchscreen);
        touchscreen = 0;
    }
}

// Translates one SDL event for the input devices; w and h are the window size in the pointer's
// units. SDL measures y downwards and the devices get it upwards, so positions are subtracted from
// the height and vertical motion changes sign.
void Window::Impl::Feed(const SDL_Event& e, int w, int h, bool typing) {
    if (!input) return;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is dropped, so a held key stays one press and one release.
            if (e.key.repeat) break;
            // Only presses are withheld. Releases pass, or a key held down when a text field takes
            // the keyboard would stay pressed for the game.
            if (typing && e.type == SDL_KEYDOWN && TypesText(e.key.keysym.sym)) break;
            if (auto k = KeyFromScancode(e.key.keysym.scancode)) input->QueueKey(keyboard, *k, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Presses over widgets reach the devices too: the game decides
            // through the hub's pointer-over-interface flag what they mean.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            MouseButton b;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: b = MouseButton::Left; break;
                case SDL_BUTTON_RIGHT: b = MouseButton::Right; break;
                case SDL_BUTTON_MIDDLE: b = MouseButton::Middle; break;
                case SDL_BUTTON_X1: b = MouseButton::Back; break;
                case SDL_BUTTON_X2: b = MouseButton::Forward; break;
                default: return;
            }
            input->QueueMouseButton(mouse, b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events with this id. The finger cases below
            // already queue them, so without this check one touch would move both the touchscreen
            // and the mouse.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input->QueueMouseMotion(mouse, {static_cast<float>(e.motion.x), fh - static_cast<float>(e.motion.y)},
                                    {static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            input->QueueMouseScroll(mouse, {e.wheel.preciseX * 120.0f, e.wheel.preciseY * 120.0f});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (!touchscreen) FollowTouchDevices(true);
            TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            // Finger positions run from 0 to 1 across the window. In a 1280 x 720 window, (0.25,
            // 0.25) becomes (320, 540).
            input->QueueTouch(touchscreen, static_cast<std::int64_t>(e.tfinger.fingerId), phase,
                              {e.tfinger.x * fw, (1.0f - e.tfinger.y) * fh}, {e.tfinger.dx * fw, -e.tfinger.dy * fh});
            break;
        }
        default: break;
    }
}

// Draws on ImGui's background list, so the bars lie over the scene but under the widgets. It needs
// the renderer's view projection, and so comes after the scene has been drawn.
void Window::Impl::DrawBars(float w, float h) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const Mat4& vp = renderer.viewProjection();
    for (const HealthBar& b : frame.bars) {
        float c[4];
        vp.Apply(b.worldPosition, c);
        // c[3] is the clip-space w. Points behind the camera or almost at it are dropped, because
        // dividing by a negative or tiny w would mirror them or throw them far off.
        if (c[3] <= 0.1f) continue;
        // Maps -1..1 to the window and flips y. In a 1280 x 720 window, a quotient of 0.5 on both
        // axes lands at (960, 180).
        float x = (c[0] / c[3] * 0.5f + 0.5f) * w, y = (1.0f - (c[1] / c[3] * 0.5f + 0.5f)) * h;
        // The margin exceeds the 60 half-width of a large bar, so a bar whose centre has just left
        // the window is still drawn where it reaches in.
        if (x < -100 || x > w + 100 || y < -50 || y > h + 50) continue;
        // Small bars shrink with distance: the half-width is 10 at a w of 50, is held at 16 below
        // 31.25 and at 5 beyond 100.
        float half = b.large ? 60.0f : std::clamp(500.0f / c[3], 5.0f, 16.0f);
        float th = b.large ? 9.0f : 3.0f;
        float f = std::clamp(b.fraction, 0.0f, 1.0f);
        dl->AddRectFilled({x - half - 1, y - 1}, {x + half + 1, y + th + 1}, IM_COL32(10, 10, 10, 200));
        dl->AddRectFilled({x - half, y}, {x - half + 2 * half * f, y + th},
                          ImGui::ColorConvertFloat4ToU32({b.color.r, b.color.g, b.color.b, 1}));
        if (!b.label.empty()) dl->AddText({x - half, y - ImGui::GetFontSize() - 2}, IM_COL32(255, 255, 255, 255), b.label.c_str());
    }
}

// The caller must have checked that there is a scene. Raw images and cameras are matched by
// texture name, and count ends as the number of pictures drawn.
void Window::Impl::DrawCameraTextures(int& count) {
    count = 0;
    // Only pictures some shown raw image asks for: the showcase costs nothing in battle.
    std::set<std::string> wanted;
    for (RawImage* r : scene->FindObjectsOfType<RawImage>())
        if (r->enabled() && !r->texture.empty()) wanted.insert(r->texture);
    if (!wanted.empty())
        for (Camera* c : scene->FindObjectsOfType<Camera>()) {
            const RenderTexture& target = c->targetTexture;
            if (!c->enabled() || target.name.empty() || !wanted.count(target.name)) continue;
            // Each picture is drawn before the next camera is built, since they share viewFrame.
            viewBuilder.BuildView(*scene, *c, adapter, viewFrame);
            renderer.DrawToTexture(viewFrame, library, target);
            ++count;
        }
    // Runs even when no picture was wanted, as that is when the targets of earlier frames fall out
    // of use.
    renderer.ReleaseUnusedTargets();
}

bool Window::Frame(float frameTime) {
    Impl& m = *impl_;
    if (!m.window) return false;
    ImGuiIO& io = ImGui::GetIO();
    SDL_Event e;
    m.FollowTouchDevices();
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_QUIT) m.quit = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) m.quit = true;
        // Repeats are ignored, or holding F11 would keep switching back and forth.
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11) SetFullscreen(!fullscreen_);
        int lw = 0, lh = 0;
        // Read anew for each event, because F11 or a resize earlier in this loop may have changed
        // the height that Feed flips y with.
        SDL_GetWindowSize(m.window, &lw, &lh);
        // ImGui sets WantTextInput in NewFrame, so this is the state of the previous frame.
        m.Feed(e, lw, lh, io.WantTextInput);
    }
    if (m.cursor) {
        SDL_ShowCursor(m.cursor->visible ? SDL_ENABLE : SDL_DISABLE);
        bool locked = m.cursor->lockState == CursorLockMode::Locked;
        // Switched only on a change. Relative mode keeps reporting motion while the pointer is
        // held in place; the grab below applies to each lock state other than None.
        if ((SDL_GetRelativeMouseMode() == SDL_TRUE) != locked) SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowGrab(m.window, m.cursor->lockState != CursorLockMode::None ? SDL_TRUE : SDL_FALSE);
    }
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    auto t0 = Clock::now();
    // Comes after the events are queued and before the step, so the scene steps on this frame's
    // input.
    if (m.input) m.input->Update();
    if (m.stepper) {
        // The answer replaces the scene for the rest of this frame and may be null, hence the
        // checks below. With a stepper set, the window does not call the adapter's BeforeStep.
        m.scene = m.stepper(frameTime);
    } else if (m.scene) {
        if (m.adapter) m.adapter->BeforeStep(*m.scene);
        m.scene->Step(frameTime);
    }

    auto t1 = Clock::now();
    // Read after events and step, both of which can resize the window. This is the size in pixels
    // for GL, which on a high-DPI screen can be 2560 x 1440 for a window of 1280 x 720.
    SDL_GL_GetDrawableSize(m.window, &width_, &height_);
    if (m.scene) m.builder.Build(*m.scene, m.adapter, m.frame);
    auto t2 = Clock::now();
    m.renderer.Draw(m.frame, m.library, width_, height_);
    stats_.textures = 0;
    if (m.scene) m.DrawCameraTextures(stats_.textures);
    if (m.scene)
        for (SoundCue cue : m.frame.cues) m.audio.Play(cue, m.scene->time.unscaledTime);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    int lw = 0, lh = 0;
    // Bars and widgets are laid out in window units, the ones the pointer position uses.
    SDL_GetWindowSize(m.window, &lw, &lh);
    if (m.scene) m.widgets.Prepare(*m.scene, static_cast<float>(lw), static_cast<float>(lh), {io.MousePos.x, io.MousePos.y});
    ImGui::NewFrame();
    m.DrawBars(static_cast<float>(lw), static_cast<float>(lh));
    if (m.scene)
        m.widgets.Draw(*m.scene, static_cast<float>(lw), static_cast<float>(lh), {io.MousePos.x, io.MousePos.y});
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    stats_.drawCalls = m.renderer.drawCalls();
    stats_.instances = m.frame.objects;
    stats_.widgets = m.widgets.drawnWidgets();
    stats_.soundsStarted = m.audio.voicesStarted();

    // Captured after the widgets are drawn and before the swap, because the back buffer's contents
    // are undefined once it has been presented.
    if (captureNext_) {
        captureNext_ = false;
        captured_.width = width_;
        captured_.height = height_;
        captured_.rgba.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
        std::vector<std::uint8_t> flipped(captured_.rgba.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        const std::size_t stride = static_cast<std::size_t>(width_) * 4;
        // GL returns the bottom row first and the image starts at the top, so with a height of 720
        // row 0 comes from row 719.
        for (int y = 0; y < height_; ++y)
            std::copy_n(&flipped[static_cast<std::size_t>(height_ - 1 - y) * stride], stride,
                        &captured_.rgba[static_cast<std::size_t>(y) * stride]);
        // Blending can leave partial alpha in the buffer, which would make the picture
        // see-through, so each pixel is set opaque.
        for (std::size_t i = 3; i < captured_.rgba.size(); i += 4) captured_.rgba[i] = 255;
    }
    SDL_GL_SwapWindow(m.window);
    // Taken after the swap, so with vsync drawMs can include the wait for the display.
    auto t3 = Clock::now();
    stats_.stepMs = ms(t0, t1);
    stats_.buildMs = ms(t1, t2);
    stats_.drawMs = ms(t2, t3);
    // A close request still completes its frame. Nothing here clears quit, so later calls return
    // false as well.
    return !m.quit;
}

}  // namespace Tarnwick::Render
