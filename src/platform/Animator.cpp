#include "Animator.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "DataDir.h"
#include "DataError.h"
#include "GameObject.h"
#include "Log.h"

namespace Tarnwick::Platform {

using nlohmann::json;

namespace {
constexpr std::string_view kAnyState = "Any State";

std::string At(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }
std::string Dot(const std::string& path, const char* name) { return path.empty() ? name : path + "." + name; }

// Field readers that record problems and leave defaults in place.
struct Fields {
    DataErrors& errors;

    const json* Get(const json& obj, const std::string& path, const char* name, bool required) {
        auto it = obj.find(name);
        if (it == obj.end()) {
            if (required) errors.Add(Dot(path, name), "missing");
            return nullptr;
        }
        return &*it;
    }
    bool String(const json& obj, const std::string& path, const char* name, std::string& out, bool required) {
        const json* v = Get(obj, path, name, required);
        if (!v) return false;
        if (!v->is_string() || v->get<std::string>().empty()) {
            errors.Add(Dot(path, name), "must be a non-empty string");
            return false;
        }
        out = v->get<std::string>();
        return true;
    }
    bool Number(const json& obj, const std::string& path, const char* name, float& out, bool required) {
        const json* v = Get(obj, path, name, required);
        if (!v) return false;
        if (!v->is_number() || !std::isfinite(v->get<double>())) {
            errors.Add(Dot(path, name), "must be a number");
            return false;
        }
        out = v->get<float>();
        return true;
    }
    void Integer(const json& obj, const std::string& path, const char* name, int& out) {
        const json* v = Get(obj, path, name, false);
        if (!v) return;
        if (!v->is_number_integer()) {
            errors.Add(Dot(path, name), "must be an integer");
            return;
        }
        out = v->get<int>();
    }
    void Bool(const json& obj, const std::string& path, const char* name, bool& out) {
        const json* v = Get(obj, path, name, false);
        if (!v) return;
        if (!v->is_boolean()) {
            errors.Add(Dot(path, name), "must be true or false");
            return;
        }
        out = v->get<bool>();
    }
    const json* Array(const json& obj, const std::string& path, const char* name, bool required) {
        const json* v = Get(obj, path, name, required);
        if (!v) return nullptr;
        if (!v->is_array()) {
            errors.Add(Dot(path, name), "must be an array");
            return nullptr;
        }
        return v;
    }
    bool IsObject(const json& v, const std::string& path) {
        if (v.is_object()) return true;
        errors.Add(path, "must be an object");
        return false;
    }
};

AnimationClip ParseClip(Fields& f, const json& j, const std::string& path, bool needFunction) {
    AnimationClip clip;
    if (!f.IsObject(j, path)) return clip;
    f.String(j, path, "name", clip.name, true);
    if (f.Number(j, path, "length", clip.length, true) && clip.length <= 0) {
        f.errors.Add(Dot(path, "length"), "must be positive");
        clip.length = 1;
    }
    f.Bool(j, path, "loop", clip.loop);
    if (const json* events = f.Array(j, path, "events", false)) {
        for (std::size_t i = 0; i < events->size(); ++i) {
            const json& ej = (*events)[i];
            std::string ep = At(Dot(path, "events"), i);
            if (!f.IsObject(ej, ep)) continue;
            AnimationEvent e;
            if (f.Number(ej, ep, "time", e.time, true) && (e.time < 0 || e.time > clip.length))
                f.errors.Add(Dot(ep, "time"), "must lie within the clip (0 to " + std::to_string(clip.length) + ")");
            f.String(ej, ep, "function", e.functionName, needFunction);
            f.Number(ej, ep, "floatParameter", e.floatParameter, false);
            f.Integer(ej, ep, "intParameter", e.intParameter);
            if (const json* s = f.Get(ej, ep, "stringParameter", !needFunction)) {
                if (s->is_string())
                    e.stringParameter = s->get<std::string>();
                else
                    f.errors.Add(Dot(ep, "stringParameter"), "must be a string");
            }
            clip.events.push_back(std::move(e));
        }
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return clip;
}

bool ParseMode(const std::string& s, AnimatorConditionMode& out) {
    static const std::pair<const char*, AnimatorConditionMode> modes[] = {
        {"If", AnimatorConditionMode::If},         {"IfNot", AnimatorConditionMode::IfNot},
        {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
        {"Equals", AnimatorConditionMode::Equals}, {"NotEqual", AnimatorConditionMode::NotEqual}};
    for (auto& [name, mode] : modes)
        if (s == name) {
            out = mode;
            return true;
        }
    return false;
}

void ParseTransition(Fields& f, const json& j, const std::string& path, AnimatorController& c, AnimatorLayer& layer) {
    if (!f.IsObject(j, path)) return;
    std::string from, to;
    bool hasFrom = f.String(j, path, "from", from, true);
    bool hasTo = f.String(j, path, "to", to, true);
    AnimatorTransition t;
    int fromIndex = -1;
    if (hasFrom && from != kAnyState) {
        fromIndex = layer.FindState(from);
        if (fromIndex < 0) f.errors.Add(Dot(path, "from"), "no state named \"" + from + "\"");
    }
    if (hasTo) {
        t.to = layer.FindState(to);
        if (t.to < 0) f.errors.Add(Dot(path, "to"), "no state named \"" + to + "\"");
    }
    f.Bool(j, path, "hasExitTime", t.hasExitTime);
    if (f.Number(j, path, "exitTime", t.exitTime, false) && t.exitTime < 0)
        f.errors.Add(Dot(path, "exitTime"), "must not be negative");
    f.Bool(j, path, "canTransitionToSelf", t.canTransitionToSelf);
    if (const json* conds = f.Array(j, path, "conditions", false)) {
        for (std::size_t i = 0; i < conds->size(); ++i) {
            const json& cj = (*conds)[i];
            std::string cp = At(Dot(path, "conditions"), i);
            if (!f.IsObject(cj, cp)) continue;
            AnimatorCondition cond;
            std::string param, mode;
            if (f.String(cj, cp, "parameter", param, true)) {
                cond.parameter = c.FindParameter(param);
                if (cond.parameter < 0) f.errors.Add(Dot(cp, "parameter"), "no parameter named \"" + param + "\"");
            }
            if (f.String(cj, cp, "mode", mode, true) && !ParseMode(mode, cond.mode))
                f.errors.Add(Dot(cp, "mode"), "must be one of If, IfNot, Greater, Less, Equals, NotEqual");
            f.Number(cj, cp, "threshold", cond.threshold, false);
            if (cond.parameter >= 0) {
                bool isBool = c.parameters[static_cast<std::size_t>(cond.parameter)].type == AnimatorParameterType::Bool;
                bool boolMode = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
                if (isBool != boolMode)
                    f.errors.Add(Dot(cp, "mode"), isBool ? "a bool parameter takes If or IfNot"
                                                         : "a number parameter takes Greater, Less, Equals or NotEqual");
            }
            t.conditions.push_back(cond);
        }
    }
    if (t.conditions.empty() && !t.hasExitTime)
        f.errors.Add(path, "needs a condition or an exit time");
    if (t.to < 0 || (hasFrom && from != kAnyState && fromIndex < 0)) return;
    if (from == kAnyState)
        layer.anyStateTransitions.push_back(std::move(t));
    else if (fromIndex >= 0)
        layer.states[static_cast<std::size_t>(fromIndex)].transitions.push_back(std::move(t));
}

std::shared_ptr<AnimatorController> ParseController(Fields& f, const json& j, const std::string& path) {
    auto c = std::make_shared<AnimatorController>();
    if (!f.IsObject(j, path)) return c;
    f.String(j, path, "name", c->name, true);

    if (const json* params = f.Array(j, path, "parameters", true)) {
        for (std::size_t i = 0; i < params->size(); ++i) {
            const json& pj = (*params)[i];
            std::string pp = At(Dot(path, "parameters"), i);
            if (!f.IsObject(pj, pp)) continue;
            AnimatorParameter p;
            std::string type;
            f.String(pj, pp, "name", p.name, true);
            if (f.String(pj, pp, "type", type, true)) {
                if (type == "bool")
                    p.type = AnimatorParameterType::Bool;
                else if (type == "int")
                    p.type = AnimatorParameterType::Int;
                else if (type == "float")
                    p.type = AnimatorParameterType::Float;
                else
                    f.errors.Add(Dot(pp, "type"), "must be bool, int or float");
            }
            if (const json* d = f.Get(pj, pp, "default", false)) {
                if (d->is_boolean())
                    p.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
                else if (d->is_number())
                    p.defaultValue = d->get<float>();
                else
                    f.errors.Add(Dot(pp, "default"), "must be a number or true/false");
            }
            if (!p.name.empty() && c->FindParameter(p.name) >= 0)
                f.errors.Add(Dot(pp, "name"), "duplicate parameter \"" + p.name + "\"");
            c->parameters.push_back(std::move(p));
        }
    }

    if (const json* clips = f.Array(j, path, "clips", true)) {
        for (std::size_t i = 0; i < clips->size(); ++i) {
            std::string cp = At(Dot(path, "clips"), i);
            AnimationClip clip = ParseClip(f, (*clips)[i], cp, true);
            if (!clip.name.empty() && c->FindClip(clip.name) >= 0)
                f.errors.Add(Dot(cp, "name"), "duplicate clip \"" + clip.name + "\"");
            c->clips.push_back(std::move(clip));
        }
    }

    if (const json* layers = f.Array(j, path, "layers", true)) {
        if (layers->empty()) f.errors.Add(Dot(path, "layers"), "needs at least one layer");
        for (std::size_t li = 0; li < layers->size(); ++li) {
            const json& lj = (*layers)[li];
            std::string lp = At(Dot(path, "layers"), li);
            AnimatorLayer layer;
            if (!f.IsObject(lj, lp)) continue;
            f.String(lj, lp, "name", layer.name, true);
            if (const json* states = f.Array(lj, lp, "states", true)) {
                if (states->empty()) f.errors.Add(Dot(lp, "states"), "needs at least one state");
                for (std::size_t si = 0; si < states->size(); ++si) {
                    const json& sj = (*states)[si];
                    std::string sp = At(Dot(lp, "states"), si);
                    if (!f.IsObject(sj, sp)) continue;
                    AnimatorState s;
                    std::string clip;
                    f.String(sj, sp, "name", s.name, true);
                    if (s.name == kAnyState) f.errors.Add(Dot(sp, "name"), "\"Any State\" is reserved");
                    if (!s.name.empty() && layer.FindState(s.name) >= 0)
                        f.errors.Add(Dot(sp, "name"), "duplicate state \"" + s.name + "\"");
                    if (f.String(sj, sp, "clip", clip, true)) {
                        s.clip = c->FindClip(clip);
                        if (s.clip < 0) {
                            f.errors.Add(Dot(sp, "clip"), "no clip named \"" + clip + "\"");
                            s.clip = 0;
                        }
                    }
                    if (f.Number(sj, sp, "speed", s.speed, false) && s.speed < 0)
                        f.errors.Add(Dot(sp, "speed"), "must not be negative");
                    layer.states.push_back(std::move(s));
                }
            }
            std::string def;
            if (f.String(lj, lp, "defaultState", def, true)) {
                layer.defaultState = layer.FindState(def);
                if (layer.defaultState < 0) {
                    f.errors.Add(Dot(lp, "defaultState"), "no state named \"" + def + "\"");
                    layer.defaultState = 0;
                }
            }
            if (const json* ts = f.Array(lj, lp, "transitions", false))
                for (std::size_t ti = 0; ti < ts->size(); ++ti)
                    ParseTransition(f, (*ts)[ti], At(Dot(lp, "transitions"), ti), *c, layer);
            c->layers.push_back(std::move(layer));
        }
    }
    if (c->clips.empty() && f.errors.empty()) f.errors.Add(Dot(path, "clips"), "needs at least one clip");
    return c;
}

}  // namespace

int AnimatorLayer::FindState(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view n) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindClip(std::string_view n) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == n) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- library

AnimationLibrary AnimationLibrary::Parse(const json& doc, const std::string& file) {
    DataErrors errors(file);
    Fields f{errors};
    AnimationLibrary lib;
    if (!doc.is_object()) {
        errors.Add("", "must be an object");
        errors.ThrowIfAny();
    }
    std::set<std::string> names;
    if (const json* cs = f.Array(doc, "", "controllers", true)) {
        for (std::size_t i = 0; i < cs->size(); ++i) {
            std::string path = At("controllers", i);
            auto c = ParseController(f, (*cs)[i], path);
            if (!c->name.empty() && !names.insert(c->name).second)
                errors.Add(Dot(path, "name"), "duplicate controller \"" + c->name + "\"");
            lib.controllers_.push_back(std::move(c));
        }
    }
    std::set<std::string> setNames;
    if (const json* sets = f.Array(doc, "", "crowdClipSets", false)) {
        for (std::size_t i = 0; i < sets->size(); ++i) {
            std::string path = At("crowdClipSets", i);
            const json& sj = (*sets)[i];
            auto set = std::make_shared<CrowdClipSet>();
            if (!f.IsObject(sj, path)) continue;
            f.String(sj, path, "name", set->name, true);
            if (!set->name.empty() && !setNames.insert(set->name).second)
                errors.Add(Dot(path, "name"), "duplicate clip set \"" + set->name + "\"");
            if (const json* clips = f.Array(sj, path, "clips", true))
                for (std::size_t ci = 0; ci < clips->size(); ++ci)
                    set->clips.push_back(ParseClip(f, (*clips)[ci], At(Dot(path, "clips"), ci), false));
            lib.crowdClips_.push_back(std::move(set));
        }
    }
    errors.ThrowIfAny();
    return lib;
}

AnimationLibrary AnimationLibrary::ParseText(const std::string& text, const std::string& file) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        throw DataError(FormatDataError(file, "", std::string("invalid JSON: ") + e.what()));
    }
    return Parse(doc, file);
}

AnimationLibrary AnimationLibrary::Load(const std::string& path) {
    std::string file = std::filesystem::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(FormatDataError(file, "", "cannot open " + path));
    std::ostringstream text;
    text << in.rdbuf();
    return ParseText(text.str(), file);
}

std::string AnimationLibrary::DefaultPath() { return DataDir() + "/animations.json"; }

std::shared_ptr<const AnimatorController> AnimationLibrary::GetController(std::string_view name) const {
    for (const auto& c : controllers_)
        if (c->name == name) return c;
    return nullptr;
}

std::shared_ptr<const CrowdClipSet> AnimationLibrary::GetCrowdClips(std::string_view name) const {
    for (const auto& s : crowdClips_)
        if (s->name == name) return s;
    return nullptr;
}

// ---------------------------------------------------------------- Animator

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    values_.clear();
    layers_.clear();
    ++controllerSerial_;
    if (!controller_) return;
    for (const auto& p : controller_->parameters) values_.push_back(p.defaultValue);
    for (const auto& l : controller_->layers) {
        LayerState ls;
        ls.state = l.defaultState;
        layers_.push_back(ls);
    }
}

int Animator::Parameter(std::string_view name, AnimatorParameterType type) const {
    if (!controller_) return -1;
    int i = controller_->FindParameter(name);
    if (i < 0 || controller_->parameters[static_cast<std::size_t>(i)].type != type) {
        Log::Warning("Animator on \"" + gameObject().name + "\": no parameter \"" + std::string(name) +
                     "\" of that type");
        return -1;
    }
    return i;
}

void Animator::SetBool(std::string_view name, bool value) {
    int i = Parameter(name, AnimatorParameterType::Bool);
    if (i >= 0) values_[static_cast<std::size_t>(i)] = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(std::string_view name) const {
    int i = Parameter(name, AnimatorParameterType::Bool);
    return i >= 0 && values_[static_cast<std::size_t>(i)] != 0;
}
void Animator::SetInteger(std::string_view name, int value) {
    int i = Parameter(name, AnimatorParameterType::Int);
    if (i >= 0) values_[static_cast<std::size_t>(i)] = static_cast<float>(value);
}
int Animator::GetInteger(std::string_view name) const {
    int i = Parameter(name, AnimatorParameterType::Int);
    return i >= 0 ? static_cast<int>(values_[static_cast<std::size_t>(i)]) : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    int i = Parameter(name, AnimatorParameterType::Float);
    if (i >= 0) values_[static_cast<std::size_t>(i)] = value;
}
float Animator::GetFloat(std::string_view name) const {
    int i = Parameter(name, AnimatorParameterType::Float);
    return i >= 0 ? values_[static_cast<std::size_t>(i)] : 0.0f;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!controller_ || layer < 0 || layer >= layerCount()) return info;
    const LayerState& ls = layers_[static_cast<std::size_t>(layer)];
    const AnimatorState& st = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(ls.state)];
    const AnimationClip& clip = controller_->clips[static_cast<std::size_t>(st.clip)];
    info.name = st.name;
    info.length = clip.length;
    info.loop = clip.loop;
    info.normalizedTime = static_cast<float>(ls.time / clip.length);
    return info;
}

std::string_view Animator::GetCurrentStateName(int layer) const { return GetCurrentAnimatorStateInfo(layer).name; }

bool Animator::IsInState(std::string_view state, int layer) const {
    return controller_ && GetCurrentStateName(layer) == state;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!controller_ || layer < 0 || layer >= layerCount()) return false;
    const AnimatorLayer& l = controller_->layers[static_cast<std::size_t>(layer)];
    int s = l.FindState(state);
    if (s < 0) return false;
    const AnimationClip& clip = controller_->clips[static_cast<std::size_t>(l.states[static_cast<std::size_t>(s)].clip)];
    Enter(layers_[static_cast<std::size_t>(layer)], s, static_cast<double>(normalizedTime) * clip.length);
    return true;
}

void Animator::Enter(LayerState& ls, int state, double time) {
    ls.state = state;
    ls.time = time;
    ls.entered = true;
    ++ls.serial;
}

bool Animator::Holds(const AnimatorTransition& t) const {
    for (const auto& c : t.conditions) {
        float v = values_[static_cast<std::size_t>(c.parameter)];
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v != 0; break;
            case AnimatorConditionMode::IfNot: ok = v == 0; break;
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = v == c.threshold; break;
            case AnimatorConditionMode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::Fire(const AnimationEvent& e, int layer, std::uint32_t serial) {
    const std::uint64_t controllerSerial = controllerSerial_;
    // Receivers may add or remove components: deliver to the ones present now.
    auto receivers = gameObject().GetComponents<AnimationEventReceiver>();
    for (AnimationEventReceiver* r : receivers) {
        firing_ = &e;
        r->OnAnimationEvent(e.functionName);
        firing_ = nullptr;
        if (controllerSerial_ != controllerSerial || !isActiveAndEnabled() ||
            layers_[static_cast<std::size_t>(layer)].serial != serial)
            return false;
    }
    return true;
}

void Animator::AdvanceLayer(int layer, float dt) {
    const AnimatorLayer& l = controller_->layers[static_cast<std::size_t>(layer)];
    LayerState& ls = layers_[static_cast<std::size_t>(layer)];
    const AnimatorState& st = l.states[static_cast<std::size_t>(ls.state)];
    const AnimationClip& clip = controller_->clips[static_cast<std::size_t>(st.clip)];
    const double from = ls.time;
    const double to = from + static_cast<double>(dt) * st.speed * std::max(speed, 0.0f);
    const bool inclusive = ls.entered;
    ls.entered = false;
    ls.time = to;
    const std::uint32_t serial = ls.serial;
    bool intact = true;
    ForEachCrossedEvent(clip, clip.loop, from, to, inclusive, [&](const AnimationEvent& e) {
        intact = Fire(e, layer, serial);
        return intact;
    });
    if (!intact) return;  // a receiver moved this layer on, or switched us off

    const double normalized = to / clip.length;
    auto passes = [&](const AnimatorTransition& t) {
        return (!t.hasExitTime || normalized + 1e-9 >= t.exitTime) && Holds(t);
    };
    for (const auto& t : l.anyStateTransitions)
        if ((t.canTransitionToSelf || t.to != ls.state) && passes(t)) {
            Enter(ls, t.to, 0);
            return;
        }
    for (const auto& t : st.transitions)
        if (passes(t)) {
            Enter(ls, t.to, 0);
            return;
        }
}

void Animator::Advance(float dt) {
    if (!controller_) return;
    const std::uint64_t controllerSerial = controllerSerial_;
    for (int i = 0; i < layerCount(); ++i) {
        AdvanceLayer(i, dt);
        if (controllerSerial_ != controllerSerial || !isActiveAndEnabled()) return;
    }
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) {
    const auto i = static_cast<std::size_t>(bone);
    if (i >= bones_.size()) return nullptr;
    if (GameObject* cached = bones_[i].get(); cached && cached->name == boneNames[i] &&
                                               cached->transform().IsChildOf(&transform()))
        return &cached->transform();
    bones_[i].reset();
    // Depth-first, in child order.
    std::vector<Transform*> stack(transform().children().rbegin(), transform().children().rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject().name == boneNames[i] && !t->gameObject().destroyRequested()) {
            bones_[i] = &t->gameObject();
            return t;
        }
        stack.insert(stack.end(), t->children().rbegin(), t->children().rend());
    }
    return nullptr;
}

void Animator::OnEnable() {
    if (system_) return;
    system_ = &AnimationSystem::Ensure(scene());
    system_->Register(*this);
}

void Animator::OnDisable() {
    if (!system_) return;
    system_->Unregister(*this);
    system_ = nullptr;
}

void Animator::OnDetached() { OnDisable(); }

// ---------------------------------------------------------------- AnimationSystem

AnimationSystem::~AnimationSystem() {
    for (Animator* a : animators_)
        if (a) a->system_ = nullptr;
}

AnimationSystem& AnimationSystem::Ensure(Scene& scene) {
    if (auto* s = scene.GetSystem<AnimationSystem>()) return *s;
    return scene.AddSystem<AnimationSystem>();
}

void AnimationSystem::Register(Animator& a) {
    a.slot_ = animators_.size();
    animators_.push_back(&a);
}

void AnimationSystem::Unregister(Animator& a) {
    if (a.slot_ < animators_.size() && animators_[a.slot_] == &a) {
        animators_[a.slot_] = nullptr;
        compact_ = true;
    }
}

std::size_t AnimationSystem::animatorCount() const {
    return static_cast<std::size_t>(std::count_if(animators_.begin(), animators_.end(), [](auto* a) { return a; }));
}

void AnimationSystem::FrameUpdate(float dt) {
    // Animators enabled by an event during this pass start next frame.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]; a && a->isActiveAndEnabled()) a->Advance(dt);
    if (!compact_) return;
    compact_ = false;
    std::size_t w = 0;
    for (Animator* a : animators_)
        if (a) {
            a->slot_ = w;
            animators_[w++] = a;
        }
    animators_.resize(w);
}

}  // namespace Tarnwick::Platform
