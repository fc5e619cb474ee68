#pragma once
// The instanced crowd renderer, logical side: prototypes with baked clip sets,
// instances (one per crowd-drawn body, each a CrowdInstance component), clip
// playback and animation events.
//
// Playback advances in the frame loop's system phase; an event fires when a
// clip's playback crosses its time (once per cycle, as for the Animator; a clip
// started at time t also fires its events at exactly t). Events are raised on
// the main thread through animationEvent with the instance and the event's
// float, integer and string values. A handler may start another clip on the
// instance or remove it: the rest of that instance's events of the frame are
// then dropped. The window draws each prototype's instances in one instanced
// call from CollectDraws; headless nothing is drawn.
//
// Scene setup adds the renderer (CrowdRenderer::Ensure) with the other systems;
// the first CrowdInstance enabled in a scene without one adds it, which must not
// happen inside another system's pass.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Animator.h"
#include "Component.h"
#include "Event.h"
#include "Math.h"
#include "Scene.h"

namespace Tarnwick::Platform {

class CrowdInstance;

// Checked handle: reads invalid once its instance is removed, even when the
// slot serves a newer instance.
struct CrowdInstanceId {
    std::uint32_t index = 0xffffffffu;
    std::uint32_t generation = 0;
    bool operator==(const CrowdInstanceId&) const = default;
};

struct CrowdPrototype {
    std::string name;
    // The template the prototype's bodies are built from; compared by identity.
    const Prefab* modelObject = nullptr;
    // Baked clips with their events; null when the prototype has no animation.
    std::shared_ptr<const CrowdClipSet> animationData;
    // Whether the renderer's own crowd animator drives the clips.
    bool useCrowdAnimator = true;
};

struct CrowdPlayback {
    int clip = -1;  // -1: nothing started
    double time = 0;  // seconds into the clip, unwrapped
    float speed = 1;
    bool loop = false;
    // The clip faded out over transitionTime, for drawing.
    int previousClip = -1;
    double previousTime = 0;
    bool previousLoop = false;
    float transitionTime = 0;
    float transitionElapsed = 0;
};

struct CrowdDraw {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    int clip;
    float clipTime;  // wrapped into the clip for looping clips, held at the end otherwise
    int previousClip;
    float previousClipTime;
    float blend;  // 1: only clip, 0: only previousClip
};

class CrowdRenderer : public SceneSystem {
public:
    ~CrowdRenderer() override;
    static CrowdRenderer& Ensure(Scene& scene);

    int AddPrototype(CrowdPrototype prototype);
    const std::vector<CrowdPrototype>& prototypes() const { return prototypes_; }
    // Live instances of a prototype, in the order they were added.
    const std::vector<CrowdInstanceId>& Instances(int prototype) const;
    int InstanceCount(int prototype) const { return static_cast<int>(Instances(prototype).size()); }
    int totalInstanceCount() const { return live_; }

    bool IsValid(CrowdInstanceId id) const;
    CrowdInstance* GetInstance(CrowdInstanceId id) const;
    const CrowdPlayback* GetPlayback(CrowdInstanceId id) const;
    int PrototypeOf(CrowdInstanceId id) const;

    // False for a stale handle, a prototype without clips or a clip out of range.
    // loop defaults to the baked clip's flag.
    bool StartAnimation(CrowdInstanceId id, int clip, float startTime = 0, float speed = 1, float transitionTime = 0,
                        std::optional<bool> loop = std::nullopt);
    bool RemoveInstance(CrowdInstanceId id);

    // (instance, floatParameter, intParameter, stringParameter)
    Event<CrowdInstance&, float, int, const std::string&> animationEvent;

    void FrameUpdate(float dt) override;
    void CollectDraws(int prototype, std::vector<CrowdDraw>& out) const;

private:
    friend class CrowdInstance;
    struct Slot {
        std::uint32_t generation = 1;
        bool alive = false;
        int prototype = -1;
        CrowdInstance* component = nullptr;
        CrowdPlayback playback;
        bool entered = false;
        std::uint32_t serial = 0;
    };
    CrowdInstanceId Add(int prototype, CrowdInstance& component);
    const Slot* Find(CrowdInstanceId id) const;
    Slot* Find(CrowdInstanceId id) { return const_cast<Slot*>(static_cast<const CrowdRenderer*>(this)->Find(id)); }

    std::vector<CrowdPrototype> prototypes_;
    std::vector<std::vector<CrowdInstanceId>> instances_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<CrowdInstanceId> pass_;
    int live_ = 0;
};

// Marks a body as drawn by the crowd renderer; joins while active and enabled.
class CrowdInstance : public Component {
public:
    int prototypeIndex = -1;  // set by the prefab before the body wakes
    // Moves a live instance to another prototype (a new handle).
    void SetPrototype(int index);

    CrowdInstanceId id() const { return id_; }
    bool registered() const;
    const CrowdPrototype* prototype() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnDetached() override;

private:
    friend class CrowdRenderer;
    CrowdRenderer* renderer_ = nullptr;
    CrowdInstanceId id_;
};

}  // namespace Tarnwick::Platform
