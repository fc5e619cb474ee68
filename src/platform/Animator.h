#pragma once
// Skeletal animation state machines, from data.
//
// An AnimatorController (loaded from animations.json) holds parameters, clips
// with their events, and layers of states joined by transitions. Each Animator
// steps in the frame loop's system phase (after Update and timed calls, before
// LateUpdate): per layer it advances the current state's clip, fires the clip
// events whose time playback crossed, then takes at most one transition whose
// conditions hold (transitions from "Any State" first, in data order).
//
// Event timing: an event fires when playback crosses its time, so it fires
// exactly once per cycle: a state entered at time 0 fires its time-0 events on
// its first step; a looping clip fires its events again on each wrap (an event
// at the clip's end and one at 0 both fire at the wrap); a clip that does not
// loop fires each event once and then holds its last frame.
//
// Events reach every AnimationEventReceiver component of the animator's object,
// enabled or not, in component order. Transitions are immediate (no blending).
//
// Scene setup adds AnimationSystem after NavigationSystem (systems run in the
// order added). The first animator enabled in a scene without one adds it;
// that must not happen inside another system's pass (e.g. a crowd event
// handler), since adding a system then would disturb the running pass.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Component.h"
#include "Scene.h"

namespace Tarnwick::Platform {

class AnimationSystem;

struct AnimationEvent {
    float time = 0;  // seconds into the clip
    std::string functionName;
    float floatParameter = 0;
    int intParameter = 0;
    std::string stringParameter;
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    std::vector<AnimationEvent> events;  // sorted by time
};

enum class AnimatorParameterType { Bool, Int, Float };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameter = 0;  // index into the controller's parameters
    float threshold = 0;
};

struct AnimatorTransition {
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalized time of the source state
    bool canTransitionToSelf = false;  // transitions from "Any State" only
};

struct AnimatorState {
    std::string name;
    int clip = 0;
    float speed = 1;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;
    int FindState(std::string_view name) const;
};

// Immutable once loaded; shared by every animator that uses it.
struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimationClip> clips;
    std::vector<AnimatorLayer> layers;
    int FindParameter(std::string_view name) const;
    int FindClip(std::string_view name) const;
};

// A clip of the instanced crowd renderer's baked set.
struct CrowdClipSet {
    std::string name;
    std::vector<AnimationClip> clips;
};

// Everything animations.json holds.
class AnimationLibrary {
public:
    // Throws DataError listing every problem as "file: path.to.field: problem".
    static AnimationLibrary Parse(const nlohmann::json& doc, const std::string& file);
    static AnimationLibrary ParseText(const std::string& text, const std::string& file);
    static AnimationLibrary Load(const std::string& path);
    static std::string DefaultPath();

    std::shared_ptr<const AnimatorController> GetController(std::string_view name) const;
    std::shared_ptr<const CrowdClipSet> GetCrowdClips(std::string_view name) const;
    const std::vector<std::shared_ptr<const AnimatorController>>& controllers() const { return controllers_; }

private:
    std::vector<std::shared_ptr<const AnimatorController>> controllers_;
    std::vector<std::shared_ptr<const CrowdClipSet>> crowdClips_;
};

// Components that want animation events implement this.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(std::string_view function) = 0;
};

enum class HumanBodyBones { leftHand = 0, rightHand = 1, leftForearm = 2, rightForearm = 3 };

struct AnimatorStateInfo {
    std::string_view name;
    float normalizedTime = 0;  // cycles played, not wrapped
    float length = 0;
    bool loop = false;
    bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
public:
    // Bone objects are found by name among the descendants of the animator's object.
    std::array<std::string, 4> boneNames{"leftHand", "rightHand", "leftForearm", "rightForearm"};
    float speed = 1.0f;

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* runtimeAnimatorController() const { return controller_.get(); }

    // Unknown names (or a name of another type) log a warning and change nothing.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    int layerCount() const { return static_cast<int>(layers_.size()); }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // Empty without a controller.
    std::string_view GetCurrentStateName(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const;
    // Jumps to a state; false if the layer has no such state.
    bool Play(std::string_view state, int layer = 0, float normalizedTime = 0);

    Transform* GetBoneTransform(HumanBodyBones bone);

    // The event being delivered, for receivers that want its parameters; null otherwise.
    const AnimationEvent* firingEvent() const { return firing_; }

    // Advances every layer by dt scaled seconds; called by AnimationSystem.
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnDetached() override;

private:
    friend class AnimationSystem;
    struct LayerState {
        int state = 0;
        double time = 0;  // seconds since the state was entered
        bool entered = true;  // next step starts at time 0 inclusive
        std::uint32_t serial = 0;  // changes whenever the state is (re)entered
    };
    int Parameter(std::string_view name, AnimatorParameterType type) const;
    bool Holds(const AnimatorTransition& t) const;
    void Enter(LayerState& ls, int state, double time);
    // False if a receiver changed the layer's state or switched the animator off.
    bool Fire(const AnimationEvent& e, int layer, std::uint32_t serial);
    void AdvanceLayer(int layer, float dt);

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<float> values_;
    std::vector<LayerState> layers_;
    std::array<Ref<GameObject>, 4> bones_;
    const AnimationEvent* firing_ = nullptr;
    std::uint64_t controllerSerial_ = 0;  // changes with every SetController
    AnimationSystem* system_ = nullptr;
    std::size_t slot_ = 0;
};

// Steps every enabled animator of the scene, in the order they were enabled.
class AnimationSystem : public SceneSystem {
public:
    ~AnimationSystem() override;
    // Adds the system to the scene unless it has one.
    static AnimationSystem& Ensure(Scene& scene);
    void FrameUpdate(float dt) override;
    std::size_t animatorCount() const;

private:
    friend class Animator;
    void Register(Animator& a);
    void Unregister(Animator& a);
    std::vector<Animator*> animators_;
    bool compact_ = false;
};

// Calls fn for each event whose time a clip's playback crosses when it moves
// from `from` to `to` seconds since the clip started (both unwrapped), in
// playback order; `inclusiveStart` also takes events exactly at `from`. A clip
// played without loop holds its last frame, so its events fire once. fn
// returns false to stop. At most maxCycles loop cycles are visited.
template <typename Fn>
void ForEachCrossedEvent(const AnimationClip& clip, bool loop, double from, double to, bool inclusiveStart, Fn&& fn,
                         int maxCycles = 64) {
    if (to < from || clip.events.empty() || clip.length <= 0) return;
    const double len = clip.length;
    if (!loop) {
        for (const auto& e : clip.events) {
            double t = e.time;
            if ((t > from || (inclusiveStart && t == from)) && t <= to)
                if (!fn(e)) return;
        }
        return;
    }
    long long cycle = static_cast<long long>(from / len);
    if (cycle > 0 && static_cast<double>(cycle) * len > from) --cycle;
    for (int visited = 0; visited < maxCycles; ++visited, ++cycle) {
        double base = static_cast<double>(cycle) * len;
        if (base > to) return;
        for (const auto& e : clip.events) {
            double t = base + e.time;
            if (t > to) return;
            if (t > from || (inclusiveStart && t == from))
                if (!fn(e)) return;
        }
    }
}

}  // namespace Tarnwick::Platform
