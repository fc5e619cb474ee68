/*
 * Turns animation data into controllers linked by index, then plays them on scene objects. The
 * parsers report problems to a shared reader and Parse throws at the end if there were any, so
 * playback indexes states, clips and parameters without checking them again. Names are resolved as
 * they are read, which is why parameters and clips are parsed before layers, and states before
 * transitions. At run time AnimationSystem calls Advance on its animators, which steps the layers
 * in turn. Event receivers may call back into the animator in mid-step, so serial numbers tell the
 * step whether what it was working on is still current.
 */
#include "Animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "DataDir.h"
#include "DataReader.h"
#include "GameObject.h"
#include "Log.h"

namespace Tarnwick::Platform {

using nlohmann::json;

namespace {
// As a transition's source this name selects the layer's anyStateTransitions, so ParseLayer
// refuses a state that bears it.
constexpr std::string_view kAnyState = "Any State";

// Listed in the order of the AnimatorParameterType enumerators, as kModes is for
// AnimatorConditionMode; a new enumerator needs its name at the same position.
constexpr std::array<const char*, 3> kParameterTypes{"bool", "int", "float"};
constexpr std::array<const char*, 6> kModes{"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
// Clip lengths, event times, speeds and thresholds beyond this are mistakes, not designs.
constexpr double kMaxSeconds = 1e6;

// needFunction decides which event field is compulsory: clips of a controller must name a
// function, clips of a crowd set must give a stringParameter instead. A node that is not an object
// yields a default clip, which the caller still appends.
AnimationClip ParseClip(const DataNode& n, bool needFunction) {
    AnimationClip clip;
    if (!n.IsObject()) return clip;
    n.Read("name", clip.name, Need::Required, Empty::Refused);
    // Zero is excluded because playback divides by the length to get normalized time.
    n.Read("length", clip.length, Need::Required, Range::AboveAndAtMost(0, kMaxSeconds));
    n.Read("loop", clip.loop, Need::Optional);
    for (const DataNode& en : n.List("events", Need::Optional)) {
        if (!en.IsObject()) continue;
        AnimationEvent e;
        // The upper bound is the clip's own length, so length has to be read before the events.
        en.Read("time", e.time, Need::Required, Range::Between(0, clip.length));
        en.Read("function", e.functionName, needFunction ? Need::Required : Need::Optional, Empty::Refused);
        en.Read("floatParameter", e.floatParameter, Need::Optional);
        en.Read("intParameter", e.intParameter, Need::Optional);
        en.Read("stringParameter", e.stringParameter, needFunction ? Need::Optional : Need::Required);
        clip.events.push_back(std::move(e));
    }
    // ForEachCrossedEvent stops a looping clip at the first event past the target time, so order
    // matters: with events at 0.5 and 0.2 unsorted, a step to 0.3 would stop at 0.5 and miss the
    // one at 0.2. The stable sort keeps events with equal times in data order.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return clip;
}

// Resolves both ends to state indices and files the transition under its source state or the
// any-state list. An unresolved end drops the transition, but only after the rest has been read,
// so its other problems are reported in the same run.
void ParseTransition(const DataNode& n, AnimatorController& c, AnimatorLayer& layer) {
    if (!n.IsObject()) return;
    std::string from, to;
    const bool hasFrom = n.Read("from", from, Need::Required, Empty::Refused);
    const bool hasTo = n.Read("to", to, Need::Required, Empty::Refused);
    AnimatorTransition t;
    // Marks the target as unresolved; the field's default of 0 would pass for the first state.
    t.to = -1;
    int fromIndex = -1;
    if (hasFrom && from != kAnyState) {
        fromIndex = layer.FindState(from);
        if (fromIndex < 0) n.Error("from", NoSuchProblem("state", from));
    }
    if (hasTo) {
        t.to = layer.FindState(to);
        if (t.to < 0) n.Error("to", NoSuchProblem("state", to));
    }
    n.Read("hasExitTime", t.hasExitTime, Need::Optional);
    n.Read("exitTime", t.exitTime, Need::Optional, Range::Between(0, kMaxSeconds));
    n.Read("canTransitionToSelf", t.canTransitionToSelf, Need::Optional);
    for (const DataNode& cn : n.List("conditions", Need::Optional)) {
        if (!cn.IsObject()) continue;
        AnimatorCondition cond;
        std::string param;
        // Only a parameter that exists may be indexed: a missing name leaves none.
        int parameter = -1;
        if (cn.Read("parameter", param, Need::Required, Empty::Refused)) {
            parameter = c.FindParameter(param);
            if (parameter < 0) cn.Error("parameter", NoSuchProblem("parameter", param));
        }
        const bool hasMode = cn.ReadName("mode", cond.mode, kModes, Need::Required);
        cn.Read("threshold", cond.threshold, Need::Optional, Range::Between(-kMaxSeconds, kMaxSeconds));
        if (parameter >= 0 && hasMode) {
            cond.parameter = parameter;
            bool isBool = c.parameters[static_cast<std::size_t>(parameter)].type == AnimatorParameterType::Bool;
            bool boolMode = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
            if (isBool != boolMode)
                cn.Error("mode", isBool ? "a bool parameter takes If or IfNot"
                                        : "a number parameter takes Greater, Less, Equals or NotEqual");
        }
        // Appended even when its parameter was not found, so the check below does not also
        // complain of a missing condition.
        t.conditions.push_back(cond);
    }
    // With neither, the transition would pass at once and its source state would be left on its
    // first step.
    if (t.conditions.empty() && !t.hasExitTime) n.Error("needs a condition or an exit time");
    // A fromIndex of -1 is normal for "Any State", so it counts as a failure only for other names.
    if (t.to < 0 || (hasFrom && from != kAnyState && fromIndex < 0) || !hasFrom) return;
    if (from == kAnyState)
        layer.anyStateTransitions.push_back(std::move(t));
    else
        layer.states[static_cast<std::size_t>(fromIndex)].transitions.push_back(std::move(t));
}

void ParseParameter(const DataNode& n, AnimatorController& c) {
    if (!n.IsObject()) return;
    AnimatorParameter p;
    n.Read("name", p.name, Need::Required, Empty::Refused);
    n.ReadName("type", p.type, kParameterTypes, Need::Required);
    // Defaults are kept as floats whatever the parameter's type, so true becomes 1 and false 0,
    // the same encoding SetBool uses.
    if (auto d = n.Get("default", Need::Optional)) {
        if (d->value().is_boolean())
            p.defaultValue = d->value().get<bool>() ? 1.0f : 0.0f;
        else if (d->value().is_number())
            d->As(p.defaultValue, Range::Between(-kMaxSeconds, kMaxSeconds));
        else
            d->Error(TypeProblem("a number or true or false", d->value()));
    }
    // Checked before the append, or the parameter would find itself.
    if (!p.name.empty() && c.FindParameter(p.name) >= 0) n.Error("name", TwiceProblem("parameter", p.name));
    c.parameters.push_back(std::move(p));
}

void ParseLayer(const DataNode& n, AnimatorController& c) {
    AnimatorLayer layer;
    if (!n.IsObject()) return;
    n.Read("name", layer.name, Need::Required, Empty::Refused);
    for (const DataNode& sn : n.List("states", Need::Required, Count::AtLeast(1))) {
        if (!sn.IsObject()) continue;
        AnimatorState s;
        std::string clip;
        sn.Read("name", s.name, Need::Required, Empty::Refused);
        if (s.name == kAnyState) sn.Error("name", "\"Any State\" is reserved");
        if (!s.name.empty() && layer.FindState(s.name) >= 0)
            sn.Error("name", TwiceProblem("state", s.name));
        if (sn.Read("clip", clip, Need::Required, Empty::Refused)) {
            s.clip = c.FindClip(clip);
            if (s.clip < 0) {
                sn.Error("clip", NoSuchProblem("clip", clip));
                // Keeps the index in range while parsing goes on to gather more problems; the
                // reported error still makes the whole parse fail. The default state below is
                // treated the same way.
                s.clip = 0;
            }
        }
        sn.Read("speed", s.speed, Need::Optional, Range::Between(0, kMaxSeconds));
        layer.states.push_back(std::move(s));
    }
    std::string def;
    if (n.Read("defaultState", def, Need::Required, Empty::Refused)) {
        layer.defaultState = layer.FindState(def);
        if (layer.defaultState < 0) {
            n.Error("defaultState", NoSuchProblem("state", def));
            layer.defaultState = 0;
        }
    }
    // Read after all the states, so a transition may name a state that stands later in the list.
    for (const DataNode& tn : n.List("transitions", Need::Optional)) ParseTransition(tn, c, layer);
    c.layers.push_back(std::move(layer));
}

// Returns an object even for a malformed node, so the caller can read its name without a null
// check.
std::shared_ptr<AnimatorController> ParseController(const DataNode& n) {
    auto c = std::make_shared<AnimatorController>();
    if (!n.IsObject()) return c;
    n.Read("name", c->name, Need::Required, Empty::Refused);
    for (const DataNode& pn : n.List("parameters", Need::Required)) ParseParameter(pn, *c);
    for (const DataNode& cn : n.List("clips", Need::Required, Count::AtLeast(1))) {
        AnimationClip clip = ParseClip(cn, true);
        if (!clip.name.empty() && c->FindClip(clip.name) >= 0)
            cn.Error("name", TwiceProblem("clip", clip.name));
        c->clips.push_back(std::move(clip));
    }
    for (const DataNode& ln : n.List("layers", Need::Required, Count::AtLeast(1))) ParseLayer(ln, *c);
    return c;
}

}  // namespace

// Linear search; the first match wins and -1 means none. FindParameter and FindClip follow the
// same convention.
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
    DataReader reader(file);
    DataNode root = reader.Root(doc);
    AnimationLibrary lib;
    if (!root.IsObject()) reader.ThrowIfAny();
    std::set<std::string> names;
    for (const DataNode& cn : root.List("controllers", Need::Required)) {
        auto c = ParseController(cn);
        // An empty name is already refused by its own read, so it is not counted as a duplicate
        // too.
        if (!c->name.empty() && !names.insert(c->name).second)
            cn.Error("name", TwiceProblem("controller", c->name));
        lib.controllers_.push_back(std::move(c));
    }
    std::set<std::string> setNames;
    for (const DataNode& sn : root.List("crowdClipSets", Need::Optional)) {
        auto set = std::make_shared<CrowdClipSet>();
        if (!sn.IsObject()) continue;
        sn.Read("name", set->name, Need::Required, Empty::Refused);
        if (!set->name.empty() && !setNames.insert(set->name).second)
            sn.Error("name", TwiceProblem("clip set", set->name));
        for (const DataNode& cn : sn.List("clips", Need::Required)) set->clips.push_back(ParseClip(cn, false));
        lib.crowdClips_.push_back(std::move(set));
    }
    // Thrown only after both lists are read, so one exception covers controllers and crowd clip
    // sets together.
    reader.ThrowIfAny();
    return lib;
}

AnimationLibrary AnimationLibrary::ParseText(const std::string& text, const std::string& file) {
    return Parse(DataReader(file).Parse(text), file);
}

AnimationLibrary AnimationLibrary::Load(const std::string& path) { return ParseText(DataReader::ReadFile(path), path); }

std::string AnimationLibrary::DefaultPath() { return DataDir() + "/animations.json"; }

// Returns null for an unknown name. The shared pointer keeps the controller alive even if the
// library is destroyed first.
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
    // values_ and layers_ run parallel to the controller's parameters and layers, so they are
    // rebuilt together. With a null controller both stay empty and layerCount() is 0.
    values_.clear();
    layers_.clear();
    // Changes even when the same controller is set again, because the layers are rebuilt all the
    // same and a step in progress must stop using its references to the old ones.
    ++controllerSerial_;
    if (!controller_) return;
    for (const auto& p : controller_->parameters) values_.push_back(p.defaultValue);
    for (const auto& l : controller_->layers) {
        LayerState ls;
        ls.state = l.defaultState;
        layers_.push_back(ls);
    }
}

// Gives the index into values_, or -1, which setters ignore and getters turn into false or 0. A
// missing controller is silent; a wrong name or type is logged.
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
    // Values share one float array, so integers are exact only up to 16777216 in magnitude:
    // 16777217 reads back as 16777216.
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

// A bad layer or missing controller gives the default info with an empty name. The name is a view
// into the controller's own string, so it must not be kept beyond the controller's life.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!controller_ || layer < 0 || layer >= layerCount()) return info;
    const LayerState& ls = layers_[static_cast<std::size_t>(layer)];
    const AnimatorState& st = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(ls.state)];
    const AnimationClip& clip = controller_->clips[static_cast<std::size_t>(st.clip)];
    info.name = st.name;
    info.length = clip.length;
    info.loop = clip.loop;
    // Not wrapped: 2.5 seconds into a looping one-second clip gives 2.5.
    info.normalizedTime = static_cast<float>(ls.time / clip.length);
    return info;
}

std::string_view Animator::GetCurrentStateName(int layer) const { return GetCurrentAnimatorStateInfo(layer).name; }

bool Animator::IsInState(std::string_view state, int layer) const {
    // Without the controller test, an empty argument would match the empty name returned when
    // there is no controller.
    return controller_ && GetCurrentStateName(layer) == state;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!controller_ || layer < 0 || layer >= layerCount()) return false;
    const AnimatorLayer& l = controller_->layers[static_cast<std::size_t>(layer)];
    int s = l.FindState(state);
    if (s < 0) return false;
    const AnimationClip& clip = controller_->clips[static_cast<std::size_t>(l.states[static_cast<std::size_t>(s)].clip)];
    // The offset is a fraction of the clip, so 0.5 in a two-second clip starts at 1 second.
    // Playing the current state again restarts it, and an event exactly at the start time fires on
    // the next step.
    Enter(layers_[static_cast<std::size_t>(layer)], s, static_cast<double>(normalizedTime) * clip.length);
    return true;
}

// Counts up serial even when the same state is entered again, a change that comparing state
// indices would miss.
void Animator::Enter(LayerState& ls, int state, double time) {
    ls.state = state;
    ls.time = time;
    ls.entered = true;
    ++ls.serial;
}

// All conditions must hold; an empty list holds, which leaves a transition with an exit time
// governed by that time alone. Equals and NotEqual compare floats exactly.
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
        // Receivers are passed just the function name and can read the other parameters through
        // firingEvent() for the length of this call.
        firing_ = &e;
        r->OnAnimationEvent(e.functionName);
        firing_ = nullptr;
        // The controller serial is tested first: after SetController, layers_ may be shorter or
        // empty, and indexing it by the old layer number would be out of bounds.
        if (controllerSerial_ != controllerSerial || !isActiveAndEnabled() ||
            layers_[static_cast<std::size_t>(layer)].serial != serial)
            return false;
    }
    return true;
}

// Moves the clock, fires the crossed events, then looks for a transition. For a looping one-second
// clip at 0.9 and a scaled step of 0.2, the clock reaches 1.1 and an event at time 0 fires for the
// second cycle, at 1.0.
void Animator::AdvanceLayer(int layer, float dt) {
    const AnimatorLayer& l = controller_->layers[static_cast<std::size_t>(layer)];
    LayerState& ls = layers_[static_cast<std::size_t>(layer)];
    const AnimatorState& st = l.states[static_cast<std::size_t>(ls.state)];
    const AnimationClip& clip = controller_->clips[static_cast<std::size_t>(st.clip)];
    const double from = ls.time;
    // A negative animator speed counts as 0, so time does not run backwards; ForEachCrossedEvent
    // would ignore such a move.
    const double to = from + static_cast<double>(dt) * st.speed * std::max(speed, 0.0f);
    const bool inclusive = ls.entered;
    ls.entered = false;
    // Stored before any event fires, so a receiver that calls Play has its new time kept rather
    // than overwritten.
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
        // The small tolerance lets a time that falls just short through rounding of summed steps
        // still reach the exit time. As the time is unwrapped, an exit time of 1 stays passed in
        // later cycles of a loop.
        return (!t.hasExitTime || normalized + 1e-9 >= t.exitTime) && Holds(t);
    };
    // Unless allowed, the current state is skipped as a target; otherwise a condition that stays
    // true would restart it on every step.
    for (const auto& t : l.anyStateTransitions)
        if ((t.canTransitionToSelf || t.to != ls.state) && passes(t)) {
            Enter(ls, t.to, 0);
            return;
        }
    for (const auto& t : st.transitions)
        if (passes(t)) {
            // Overshoot is dropped: leaving a one-second clip at 1.1 starts the next state at 0,
            // not at 0.1.
            Enter(ls, t.to, 0);
            return;
        }
}

void Animator::Advance(float dt) {
    if (!controller_) return;
    const std::uint64_t controllerSerial = controllerSerial_;
    for (int i = 0; i < layerCount(); ++i) {
        AdvanceLayer(i, dt);
        // A receiver may have replaced the controller or disabled the animator, which ends the
        // whole pass. A mere state change in one layer does not stop the layers after it.
        if (controllerSerial_ != controllerSerial || !isActiveAndEnabled()) return;
    }
}

// Finds a bone among the descendants, not on the animator's own object, and caches a hit. A miss
// is not cached, so the next call searches again.
Transform* Animator::GetBoneTransform(HumanBodyBones bone) {
    const auto i = static_cast<std::size_t>(bone);
    if (i >= bones_.size()) return nullptr;
    // A cached object counts only while it still bears the configured name and still sits below
    // this animator; renaming or moving it, or editing boneNames, leads to a new search.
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
        // Pushed in reverse so that the first child is popped first: children A and B go on as B,
        // A, and A's whole subtree is searched before B.
        stack.insert(stack.end(), t->children().rbegin(), t->children().rend());
    }
    return nullptr;
}

// system_ doubles as the registered flag, so enabling twice does not add the animator twice.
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

// Covers an animator detached while still registered; if it was disabled before, system_ is null
// and nothing happens.
void Animator::OnDetached() { OnDisable(); }

// ---------------------------------------------------------------- AnimationSystem

AnimationSystem::~AnimationSystem() {
    // Animators may outlive the system; clearing their pointer keeps a later OnDisable from
    // calling into a destroyed object.
    for (Animator* a : animators_)
        if (a) a->system_ = nullptr;
}

AnimationSystem& AnimationSystem::Ensure(Scene& scene) {
    if (auto* s = scene.GetSystem<AnimationSystem>()) return *s;
    return scene.AddSystem<AnimationSystem>();
}

void AnimationSystem::Register(Animator& a) {
    // Remembering the index lets Unregister find the entry without a search.
    a.slot_ = animators_.size();
    animators_.push_back(&a);
}

void AnimationSystem::Unregister(Animator& a) {
    if (a.slot_ < animators_.size() && animators_[a.slot_] == &a) {
        // Blanked rather than erased, since an event may disable animators while FrameUpdate walks
        // the list; erasing would shift the rest, skip one and invalidate their slots.
        animators_[a.slot_] = nullptr;
        compact_ = true;
    }
}

std::size_t AnimationSystem::animatorCount() const {
    // Blanked entries stay until the next compaction, so size() could count too many.
    return static_cast<std::size_t>(std::count_if(animators_.begin(), animators_.end(), [](auto* a) { return a; }));
}

void AnimationSystem::FrameUpdate(float dt) {
    // Animators enabled by an event during this pass start next frame.
    const std::size_t n = animators_.size();
    // Walks by index because an event may register an animator and make the vector reallocate,
    // which would invalidate iterators.
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]; a && a->isActiveAndEnabled()) a->Advance(dt);
    if (!compact_) return;
    compact_ = false;
    // Closes the gaps after the pass, keeping the order and renumbering slots: in A, null, C the
    // last moves from slot 2 to 1. Animators added during the pass are included.
    std::size_t w = 0;
    for (Animator* a : animators_)
        if (a) {
            a->slot_ = w;
            animators_[w++] = a;
        }
    animators_.resize(w);
}

}  // namespace Tarnwick::Platform
