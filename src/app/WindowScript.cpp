/*
 * Turns a JSON script into a list of checked steps and plays them against the window, one drawn
 * frame at a time. Parsing settles each step's kind and rejects malformed input before anything
 * runs. During the run Before injects input or tests conditions, and After saves the picture that
 * a screenshot step asked for. A step lives through several calls by way of a shared phase counter
 * and start time, which Finish resets as it records the step and moves on. A failing step is
 * recorded the same way and then ends the script.
 */
#include "app/WindowScript.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/Flags.h"
#include "platform/GameObject.h"
#include "platform/Widgets.h"
#include "render/Png.h"

namespace Tarnwick::App {

using nlohmann::json;
using nlohmann::ordered_json;
using Platform::GameObject;

namespace {

// Parse scans this whole table without stopping, so when a step holds several of these names the
// one listed last decides its kind: {"wait": 5, "mark": "x"} is a mark step.
const char* const kKinds[] = {"click", "type", "key", "wheel", "drag", "wait", "waitFor",
                              "expect", "screenshot", "measure", "mark", "record"};

// Climbs from the object to its root, putting each parent's name in front, so the result has the
// same slash form that Resolve takes apart.
std::string PathOf(const GameObject& o) {
    std::string path = o.name;
    for (const Platform::Transform* t = o.transform().parent(); t; t = t->parent())
        path = t->gameObject().name + "/" + path;
    return path;
}

// Shared by Parse, which calls it only for its check, and by Before, which needs the converted
// point.
Platform::Vec2 CanvasPoint(const json& v, const std::string& what) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw UsageError(what + " wants [X, Y] in canvas units");
    return {v[0].get<float>(), v[1].get<float>()};
}

}  // namespace

WindowScript WindowScript::Load(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk, without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("--script: cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns parse exceptions off: bad JSON comes back as a discarded value,
    // which becomes a UsageError like every other script error.
    json doc = json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) throw UsageError("--script: " + path + " is not JSON");
    return Parse(doc, path);
}

// Checks the document step by step and throws on the first problem, naming the origin and the step
// index, so a malformed step at the end stops the script before the first one runs. The contains
// tests must come before the lookups, since indexing a const object by a missing key is undefined.
WindowScript WindowScript::Parse(const json& doc, const std::string& origin) {
    if (!doc.is_object() || !doc.contains("steps") || !doc["steps"].is_array())
        throw UsageError(origin + ": a script is an object with a \"steps\" array");
    WindowScript s;
    if (doc.contains("realTime")) {
        if (!doc["realTime"].is_boolean()) throw UsageError(origin + ": \"realTime\" is true or false");
        s.realTime_ = doc["realTime"].get<bool>();
    }
    for (std::size_t i = 0; i < doc["steps"].size(); ++i) {
        const json& spec = doc["steps"][i];
        const std::string where = origin + ": steps[" + std::to_string(i) + "]";
        if (!spec.is_object() || spec.empty()) throw UsageError(where + ": a step is a non-empty object");
        std::string kind;
        for (const char* k : kKinds)
            if (spec.contains(k)) kind = k;
        if (kind.empty()) throw UsageError(where + ": unknown step " + spec.dump());
        const json& v = spec[kind];
        const bool text = v.is_string();
        if ((kind == "click" || kind == "type" || kind == "key" || kind == "screenshot" || kind == "mark" ||
             kind == "record") &&
            !text)
            throw UsageError(where + ": \"" + kind + "\" wants a string");
        if ((kind == "wait" || kind == "measure" || kind == "wheel") && !v.is_number())
            throw UsageError(where + ": \"" + kind + "\" wants a number");
        if ((kind == "waitFor" || kind == "expect") && !v.is_object())
            throw UsageError(where + ": \"" + kind + "\" wants a condition object");
        if (kind == "drag" && (!v.is_array() || v.size() != 4))
            throw UsageError(where + ": \"drag\" wants [X0, Y0, X1, Y1] in canvas units");
        // Called only so that a bad "at" throws here and not in the middle of a run; the point
        // itself is worked out again when the step plays.
        if (kind == "wheel") CanvasPoint(spec.value("at", json::array({960, 540})), where + ": \"at\"");
        // The range excludes 0 and includes 0.3, so 0.3 passes while 0 and 0.31 throw. Writing the
        // lower bound as a negated comparison makes a NaN fail as well.
        if (spec.contains("frameSeconds") &&
            (!spec["frameSeconds"].is_number() || !(spec["frameSeconds"].get<double>() > 0) ||
             spec["frameSeconds"].get<double>() > 0.3))
            throw UsageError(where + ": \"frameSeconds\" wants a number above 0 and at most 0.3");
        // The whole step is kept, not just its value, because options such as "at", "frames" and
        // "seconds" are read while it plays and the record repeats it.
        s.steps_.push_back({spec, kind});
    }
    return s;
}

// Splits the path at slashes and goes down one level per name: for "Menu/Play" the scene finds
// Menu, then Menu's direct children are searched for Play. An empty path yields no names and so
// returns null.
GameObject* WindowScript::Resolve(Platform::Scene& scene, const std::string& path) {
    std::stringstream ss(path);
    std::string name;
    GameObject* at = nullptr;
    while (std::getline(ss, name, '/')) {
        if (!at) {
            at = scene.Find(name);
        } else {
            // The search goes on past hidden matches and stops at the first active one. If no
            // match is active, the last hidden one is kept, so callers can tell a hidden object
            // from a missing one.
            GameObject* next = nullptr;
            for (Platform::Transform* ch : at->transform().children())
                if (ch->gameObject().name == name) {
                    next = &ch->gameObject();
                    // A shown child wins over a hidden one of the same name.
                    if (next->activeInHierarchy()) break;
                }
            at = next;
        }
        if (!at) return nullptr;
    }
    return at;
}

// Disabled and empty text widgets are left out. A path already taken gets the current entry count
// as a suffix: with 7 entries stored, a second "List/Row" becomes "List/Row#7". The count grows
// with each addition, so later duplicates get different suffixes.
ordered_json WindowScript::Texts(Platform::Scene& scene) {
    ordered_json out = ordered_json::object();
    for (Platform::Text* t : scene.FindObjectsOfType<Platform::Text>()) {
        if (!t->enabled() || t->text.empty()) continue;
        std::string path = PathOf(t->gameObject());
        // Two texts on one path (rows of a list) keep both.
        if (out.contains(path)) path += "#" + std::to_string(out.size());
        out[path] = t->text;
    }
    // Fields show what the player sees in them (a password only as its mask).
    for (Platform::InputField* f : scene.FindObjectsOfType<Platform::InputField>())
        if (f->enabled()) out[PathOf(f->gameObject())] = f->text();
    return out;
}

// Tests one condition, calling itself for the nested ones, and on failure leaves the reason in
// why. The forms are tried in a fixed order and the first one present decides; a condition holding
// both "all" and "text" is judged by "all" alone.
bool WindowScript::Check(const json& c, Platform::Scene* scene, std::string& why) const {
    // Without a scene every condition fails, including "absent" and "probe", so a waitFor keeps
    // waiting while no scene exists.
    if (!scene) {
        why = "no scene";
        return false;
    }
    // Stops at the first part that fails and reports that part's reason. An empty list holds.
    if (c.contains("all")) {
        for (const json& one : c["all"])
            if (!Check(one, scene, why)) return false;
        return true;
    }
    // Each alternative writes to its own string, so a failure can list all the reasons, joined by
    // semicolons. An empty list fails.
    if (c.contains("any")) {
        std::string all;
        for (const json& one : c["any"]) {
            std::string w;
            if (Check(one, scene, w)) return true;
            all += (all.empty() ? "" : "; ") + w;
        }
        why = all;
        return false;
    }
    // An unset probe function counts as an unknown name, and an unknown name fails whatever value
    // was wanted.
    if (c.contains("probe")) {
        const std::string name = c["probe"].get<std::string>();
        std::optional<std::string> v = probe ? probe(name) : std::nullopt;
        const std::string want = c.value("equals", std::string());
        if (v && *v == want) return true;
        why = "probe " + name + " is " + (v ? "\"" + *v + "\"" : std::string("unknown")) + ", wanted \"" + want + "\"";
        return false;
    }
    for (const char* key : {"active", "absent", "text", "interactable"}) {
        if (!c.contains(key)) continue;
        const std::string path = c[key].get<std::string>();
        GameObject* o = Resolve(*scene, path);
        // Resolve also returns hidden objects, so visibility is decided here. "absent" accepts
        // both a missing and a hidden object, while the other three need a shown one.
        const bool shown = o && o->activeInHierarchy();
        if (std::string(key) == "absent") {
            if (!shown) return true;
            why = path + " is shown";
            return false;
        }
        if (!shown) {
            why = path + (o ? " is hidden" : " does not exist");
            return false;
        }
        if (std::string(key) == "active") return true;
        // Looks for the widget on the named object itself, not below it, so the path has to name
        // the control exactly; a click step is more lenient.
        if (std::string(key) == "interactable") {
            auto* s = o->GetComponent<Platform::Selectable>();
            if (s && s->interactable && s->enabled()) return true;
            why = path + " cannot be used";
            return false;
        }
        // The text may sit on a child, so a button's path is enough to read its label. When both
        // "equals" and "contains" are given, either match is enough.
        auto* t = o->GetComponentInChildren<Platform::Text>();
        const std::string have = t ? t->text : std::string();
        if (c.contains("equals") && have == c["equals"].get<std::string>()) return true;
        if (c.contains("contains") && have.find(c["contains"].get<std::string>()) != std::string::npos) return true;
        why = path + " shows \"" + have + "\"";
        return false;
    }
    why = "unknown condition " + c.dump();
    return false;
}

// Finish calls this after each step and the file is rewritten whole, so a run that is cut short
// still leaves valid JSON for the steps it completed.
void WindowScript::WriteState() const {
    if (statePath.empty()) return;
    std::ofstream out(statePath, std::ios::binary | std::ios::trunc);
    out << record_.dump(1) << "\n";
}

// Closes the current step: the record entry is built while current_ still points at it, then the
// per-step state is cleared. Phase 0 is what makes Before restart the clock for the next step, and
// clearing measuring_ gives up real time again.
void WindowScript::Finish(Platform::Scene* scene, ordered_json extra) {
    ordered_json r = ordered_json::object();
    r["step"] = current_;
    r["do"] = steps_[current_].spec;
    r["frame"] = frame_;
    for (auto& [k, v] : extra.items()) r[k] = v;
    r["texts"] = scene ? Texts(*scene) : ordered_json::object();
    record_.push_back(std::move(r));
    WriteState();
    ++current_;
    phase_ = 0;
    stepFrames_ = 0;
    measuring_ = false;
}

// The message is built first because Finish moves current_ on. Setting current_ to the end
// afterwards makes the remaining steps unreachable, and Before returns false from then on.
void WindowScript::Fail(const std::string& why, Platform::Scene* scene) {
    failure_ = "step " + std::to_string(current_) + " " + steps_[current_].spec.dump() + ": " + why;
    Finish(scene, {{"failure", why}});
    current_ = steps_.size();
}

// Returns true when the current step needs another frame drawn. A step that completes falls
// through to the next within the same call, so a run of "expect", "record" and "mark" can take no
// frames of its own.
bool WindowScript::Before(Render::Window& window, Platform::Scene* scene) {
    ++frame_;
    while (current_ < steps_.size()) {
        const Step& step = steps_[current_];
        const json& spec = step.spec;
        const json& v = spec[step.kind];
        // A step that spans frames must leave phase 0 before returning, or its start time would be
        // reset on each call and its elapsed time would never grow.
        if (phase_ == 0) stepStart_ = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart_).count();
        ++stepFrames_;
        if (step.kind == "click") {
            // The target is found once: what the press does may well hide it.
            if (phase_ == 0) {
                GameObject* o = scene ? Resolve(*scene, v.get<std::string>()) : nullptr;
                // The control itself, or the one a named group holds.
                Platform::Graphic* g = o ? o->GetComponent<Platform::Selectable>() : nullptr;
                // A path may name a panel around a button, so the children are searched next; a
                // plain graphic on the object itself is the last resort.
                if (o && !g) g = o->GetComponentInChildren<Platform::Selectable>();
                if (o && !g) g = o->GetComponent<Platform::Graphic>();
                if (!o || !o->activeInHierarchy() || !g) {
                    Fail(v.get<std::string>() + (o ? " is hidden or not a widget" : " does not exist"), scene);
                    return false;
                }
                // The centre is taken in canvas units and then converted: position (100, 40) with
                // size (200, 60) gives (200, 70). It is stored because later phases press and
                // release there without looking the object up again.
                const Platform::Vec2 at = window.CanvasToWindow(g->position + g->size * 0.5f);
                target_ = {static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))};
            }
            const auto [x, y] = target_;
            // The pointer arrives a frame before the press, as a hand would move it.
            if (phase_ == 0) window.InjectMotion(x, y);
            // Phase 1 presses, phase 2 holds, phase 3 releases, and one frame is drawn after the
            // release before the step is recorded. That makes four frames, so the recorded texts
            // can show what the click did.
            if (phase_ == 1) window.InjectClick(x, y, true);
            if (phase_ == 3) window.InjectClick(x, y, false);
            if (phase_++ < 4) return true;
            Finish(scene);
            continue;
        }
        if (step.kind == "key") {
            // Only the press is tested: an unknown name fails at phase 0, so the release two
            // frames later uses a name already accepted.
            if (phase_ == 0 && !window.InjectKey(v.get<std::string>(), true)) {
                Fail("unknown key " + v.get<std::string>(), scene);
                return false;
            }
            if (phase_ == 2) window.InjectKey(v.get<std::string>(), false);
            if (phase_++ < 3) return true;
            Finish(scene);
            continue;
        }
        if (step.kind == "type") {
            if (phase_ == 0) window.InjectText(v.get<std::string>());
            // One frame passes after the text is injected, so the field can take it in before the
            // texts are recorded.
            if (phase_++ < 1) return true;
            Finish(scene);
            continue;
        }
        if (step.kind == "wheel") {
            // The pointer moves a frame before the wheel turns, and one more frame passes
            // afterwards before the step is recorded.
            const Platform::Vec2 at = window.CanvasToWindow(CanvasPoint(spec.value("at", json::array({960, 540})), "at"));
            if (phase_ == 0) window.InjectMotion(static_cast<int>(at.x), static_cast<int>(at.y));
            if (phase_ == 1) window.InjectWheel(v.get<float>());
            if (phase_++ < 3) return true;
            Finish(scene);
            continue;
        }
        if (step.kind == "drag") {
            // At least two moves are made, even if the script asks for fewer.
            const int frames = std::max(2, spec.value("frames", 20));
            const Platform::Vec2 a = window.CanvasToWindow({v[0].get<float>(), v[1].get<float>()});
            const Platform::Vec2 b = window.CanvasToWindow({v[2].get<float>(), v[3].get<float>()});
            if (phase_ == 0) window.InjectMotion(static_cast<int>(a.x), static_cast<int>(a.y));
            if (phase_ == 1) window.InjectClick(static_cast<int>(a.x), static_cast<int>(a.y), true);
            if (phase_ >= 2 && phase_ < 2 + frames) {
                // With 20 frames the moves run from phase 2, where t is 1/20, to phase 21, where t
                // is 1. The pointer is therefore exactly at the end point before phase 22 releases
                // the button.
                const float t = static_cast<float>(phase_ - 1) / static_cast<float>(frames);
                window.InjectMotion(static_cast<int>(a.x + (b.x - a.x) * t), static_cast<int>(a.y + (b.y - a.y) * t));
            }
            if (phase_ == 2 + frames) window.InjectClick(static_cast<int>(b.x), static_cast<int>(b.y), false);
            if (phase_++ < 3 + frames) return true;
            Finish(scene);
            continue;
        }
        if (step.kind == "wait") {
            // Draws exactly the given number of frames; a fraction is cut off, so 2.5 waits two,
            // and 0 finishes at once.
            if (phase_++ < v.get<int>()) return true;
            Finish(scene);
            continue;
        }
        if (step.kind == "waitFor" || step.kind == "expect") {
            std::string why;
            // The condition is tested before the time limit, so one that comes true on a late
            // frame still passes.
            if (Check(v, scene, why)) {
                Finish(scene, {{"seconds", std::round(elapsed * 1000) / 1000}});
                continue;
            }
            // "expect" has a limit of zero and fails once any time has elapsed. The limit is wall
            // time, however far each frame steps the world.
            const double limit = step.kind == "expect" ? 0.0 : spec.value("seconds", 30.0);
            if (elapsed > limit) {
                Fail(why, scene);
                return false;
            }
            ++phase_;
            return true;
        }
        if (step.kind == "screenshot") {
            if (phase_ == 0) {
                // Without a directory the step is still recorded but carries no file name, so the
                // same script can run with or without pictures.
                if (screenshotDir.empty()) {
                    Finish(scene);
                    continue;
                }
                char name[32];
                // The counter rises before it is printed: with directory "out", a first shot named
                // "menu" becomes out/01-menu.png.
                std::snprintf(name, sizeof name, "%02d-", ++screenshots_);
                pendingShot_ = screenshotDir + "/" + name + v.get<std::string>() + ".png";
                // After clears pendingShot_ once it has dealt with the picture, so this copy keeps
                // the name for the record entry made on the next call.
                shotFile_ = pendingShot_;
                window.CaptureNextFrame();
                ++phase_;
                return true;
            }
            Finish(scene, {{"file", shotFile_}});
            continue;
        }
        if (step.kind == "measure") {
            // Switches the caller to real frame time through measuring().
            measuring_ = true;
            if (phase_ == 0) cost_ = {};
            phase_ = 1;
            // On the first call no frame of this step has been drawn yet, so the window's figures
            // then belong to earlier work and are not added.
            if (stepFrames_ > 1) {
                cost_[0] += window.stats().stepMs;
                cost_[1] += window.stats().buildMs;
                cost_[2] += window.stats().drawMs;
            }
            if (elapsed < v.get<double>()) return true;
            // Calls outnumber the drawn frames by one: 61 calls over 2.0 s are 60 frames, or 30.0
            // fps. The lower bounds on n and elapsed avoid dividing by zero when a very short
            // measurement ends on its first call.
            const long long n = std::max(1LL, stepFrames_ - 1);
            const double fps = static_cast<double>(stepFrames_ - 1) / std::max(elapsed, 1e-6);
            const std::string label = spec.value("label", std::string("frames"));
            std::printf("measure %s: %.1f fps over %.1f s (%lld frames, %d instances, %d draw calls, %d pictures, "
                        "%dx%d; mean ms per frame: step %.1f, build %.1f, draw+present %.1f)\n",
                        label.c_str(), fps, elapsed, stepFrames_ - 1, window.stats().instances,
                        window.stats().drawCalls, window.stats().textures, window.width(), window.height(),
                        cost_[0] / static_cast<double>(n), cost_[1] / static_cast<double>(n),
                        cost_[2] / static_cast<double>(n));
            // Output to a pipe is buffered, so without the flush a program reading along would see
            // the line late.
            std::fflush(stdout);
            Finish(scene, {{"fps", std::round(fps * 10) / 10}, {"instances", window.stats().instances}});
            continue;
        }
        if (step.kind == "record") {
            std::optional<std::string> value = probe ? probe(v.get<std::string>()) : std::nullopt;
            // An unknown name is recorded as null, which keeps it apart from a value that is known
            // but empty.
            Finish(scene, {{"value", value ? ordered_json(*value) : ordered_json()}});
            continue;
        }
        if (step.kind == "mark") {
            const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
            std::printf("mark %s: %.3f s after launch\n", v.get<std::string>().c_str(), since);
            std::fflush(stdout);
            Finish(scene, {{"seconds", std::round(since * 1000) / 1000}});
            continue;
        }
    }
    return false;
}

// Once the last step has finished there is no current step to read from, so the default applies.
float WindowScript::frameSeconds() const {
    constexpr float kDefault = 1.0f / 30.0f;
    if (current_ >= steps_.size()) return kDefault;
    return steps_[current_].spec.value("frameSeconds", kDefault);
}

// Does nothing until a screenshot is pending and the window holds an image; until then the name
// stays for a later frame. A write error is only printed: the script does not fail, and the write
// is not tried again.
void WindowScript::After(Render::Window& window, Platform::Scene*) {
    if (pendingShot_.empty() || window.captured().width == 0) return;
    std::string error;
    if (!Render::WritePng(pendingShot_, window.captured(), &error))
        std::fprintf(stderr, "tarnwick: %s: %s\n", pendingShot_.c_str(), error.c_str());
    pendingShot_.clear();
}

}  // namespace Tarnwick::App
