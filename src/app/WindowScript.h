#pragma once
// A scripted run of the window: steps that press controls found by their
// object path, type, press keys and turn the wheel through the window's own
// event queue (the path of a real keyboard and mouse), wait for what the
// screens hold, take screenshots and record every screen's texts.
//
// A script is a JSON object {"steps": [...]}; each step is an object whose
// first member names it:
//   {"click": PATH}                     press and release the control's centre
//   {"type": TEXT}                      text input into the focused field
//   {"key": NAME}                       press and release a key ("return", "escape", "1")
//   {"wheel": STEPS, "at": [X, Y]}      wheel steps with the pointer at a canvas point
//   {"drag": [X0, Y0, X1, Y1], "frames": N}   left-button drag between canvas points
//   {"wait": FRAMES}
//   {"waitFor": COND, "seconds": S}     until COND holds (S of wall time, default 30)
//   {"expect": COND}                    COND must hold now
//   {"screenshot": NAME}                writes <screenshot dir>/<NN>-NAME.png
//   {"measure": SECONDS, "label": L}    frames per second over that time
//   {"mark": LABEL}                     seconds since the run began
//   {"record": NAME}                    what the game reports for NAME (see probe)
// Any step may carry "frameSeconds": how far each of its frames steps the
// world (at most 0.3; default 1/30). A script with "realTime": true steps
// every frame by the time it took, as a player's run does (for timings).
// A PATH is object names joined by "/": the first is any active object of
// that name, the rest are children. A COND is {"active": PATH},
// {"absent": PATH}, {"text": PATH, "equals"|"contains": S},
// {"interactable": PATH}, {"probe": NAME, "equals": S} (a value the game
// reports), or {"all": [COND...]} / {"any": [COND...]}.
//
// After every step the texts of every shown text widget are recorded with
// their paths, so a test can read what each screen held.
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Scene.h"
#include "render/Window.h"

namespace Tarnwick::App {

class WindowScript {
public:
    // Values the game reports by name ("menuState", "gold", ...); nothing for an unknown name.
    using Probe = std::function<std::optional<std::string>(const std::string& name)>;

    // Throws UsageError for an unreadable or malformed script.
    static WindowScript Load(const std::string& path);
    static WindowScript Parse(const nlohmann::json& script, const std::string& origin);

    std::string screenshotDir;
    std::string statePath;
    Probe probe;

    // Before each frame: starts or continues the current step; false once the
    // script has ended (see failed()).
    bool Before(Render::Window& window, Platform::Scene* scene);
    // After each frame: writes a screenshot the frame captured.
    void After(Render::Window& window, Platform::Scene* scene);
    // While measuring, frames take real time; otherwise each steps the world
    // by the current step's "frameSeconds" (default 1/30 s), so that runs repeat
    // and long waits (a battle) can pass in fewer drawn frames.
    bool measuring() const { return measuring_ || realTime_; }
    float frameSeconds() const;
    // Where "mark" counts from: the program's start, not the script's.
    void SetLaunchTime(std::chrono::steady_clock::time_point t) { begun_ = t; }

    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // What the run recorded (also written to statePath).
    const nlohmann::ordered_json& record() const { return record_; }

    // The object at a path, active or not; null when a name is missing.
    static Platform::GameObject* Resolve(Platform::Scene& scene, const std::string& path);
    // Every shown text and text field of the scene, by path.
    static nlohmann::ordered_json Texts(Platform::Scene& scene);

private:
    struct Step {
        nlohmann::json spec;
        std::string kind;
    };
    bool Check(const nlohmann::json& cond, Platform::Scene* scene, std::string& why) const;
    void Finish(Platform::Scene* scene, nlohmann::ordered_json extra = nlohmann::ordered_json::object());
    void Fail(const std::string& why, Platform::Scene* scene);
    void WriteState() const;

    std::vector<Step> steps_;
    std::size_t current_ = 0;
    int phase_ = 0;
    std::pair<int, int> target_;  // window pixels of the control a click presses
    long long frame_ = 0;
    long long stepFrames_ = 0;
    std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point stepStart_;
    bool measuring_ = false;
    std::array<double, 3> cost_{};  // step, build, draw milliseconds summed while measuring
    bool realTime_ = false;
    int screenshots_ = 0;
    std::string pendingShot_;  // to be written after the frame that captures it
    std::string shotFile_;
    std::string failure_;
    nlohmann::ordered_json record_ = nlohmann::ordered_json::array();
};

}  // namespace Tarnwick::App
