#pragma once
// The scene: owns every object, runs the frame loop, time, timed calls,
// randomness and physics.
//
// One frame (Step), in this order:
//   1. pump: posted main-thread work (service completions) runs
//   2. Start of every active enabled component that has not started, so that
//      a component starts before its first FixedUpdate
//   3. physics steps, as many as the accumulated scaled time allows; each:
//      FixedUpdate of every started active enabled component, scene systems'
//      FixedStep, body integration and overlap search, then OnTriggerEnter
//   4. Start again, for components that became ready during the steps
//   5. Update
//   6. due timed calls (by due time, then order of request; collected first,
//      each dropped just before its turn if cancelled or its owner is gone),
//      then routines
//   7. scene systems' FrameUpdate, in the order they were added
//      (navigation crowd, then animation)
//   8. LateUpdate
//   9. deferred destruction, repeated while destruction queues more
//
// Component hooks: Awake runs once, when the object is first active in the
// hierarchy (for an instantiated prefab: after the whole tree is built);
// OnEnable follows whenever the component becomes active and enabled;
// OnDisable when it stops being so; OnDestroy once, for awoken components,
// when the object is freed. Components added or started during a phase wait
// for the next frame's phase. An object or component asked to be destroyed
// keeps running until it is freed at the end of the frame; Refs then read null.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "GameObject.h"
#include "MainThreadQueue.h"
#include "Physics.h"
#include "Random.h"
#include "Timers.h"

namespace Tarnwick::Platform {

class Scene;

struct Time {
    float deltaTime = 0;          // scaled frame time
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    double time = 0;              // scaled seconds since the scene began
    double unscaledTime = 0;
    double fixedTime = 0;
    long long frameCount = 0;
    float maximumDeltaTime = 1.0f / 3.0f;  // caps physics catch-up after a stall
};

// A named factory that builds an object tree under the root it is given.
struct Prefab {
    std::string name;
    std::function<void(GameObject& root)> build;
};

class PrefabRegistry {
public:
    const Prefab& Register(Prefab prefab);
    const Prefab* Get(std::string_view name) const;

private:
    std::unordered_map<std::string, std::unique_ptr<Prefab>> prefabs_;
};

// Per-scene engine service stepped by the frame loop.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void FixedStep(float /*dt*/) {}
    virtual void FrameUpdate(float /*dt*/) {}
};

using RoutineId = std::uint64_t;

class Scene {
public:
    explicit Scene(std::string name = "Scene", std::uint32_t seed = 1);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::string name;
    int buildIndex = 0;
    Time time;
    Random random;
    PhysicsWorld physics;
    PrefabRegistry prefabs;

    GameObject* CreateGameObject(std::string objectName, Transform* parent = nullptr);
    // Builds the prefab as "<name>(Clone)"; Awake and OnEnable run after the whole tree exists.
    GameObject* Instantiate(const Prefab& prefab, Vec3 position = {}, Quat rotation = {},
                            Transform* parent = nullptr);
    GameObject* Instantiate(std::string_view prefabName, Vec3 position = {}, Quat rotation = {},
                            Transform* parent = nullptr);

    // Destruction is a request served at the end of the frame (or after delay seconds).
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component);

    // First active object with this name, in creation order.
    GameObject* Find(std::string_view objectName) const;
    template <typename T>
    T* FindObjectOfType() const {
        for (auto& o : objects_)
            if (o && o->activeInHierarchy())
                if (auto* c = o->GetComponent<T>()) return c;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (o && o->activeInHierarchy())
                for (auto* c : o->GetComponents<T>()) out.push_back(c);
        return out;
    }
    std::size_t objectCount() const { return liveObjects_; }

    // Runs fn after delay scaled seconds, unless cancelled or the owner is gone.
    TimerId Invoke(std::function<void()> fn, float delay, const Object* owner = nullptr);
    void CancelInvoke(TimerId id);
    // Calls fn once per frame in the timer phase, after the timed calls, while
    // it returns true and its owner lives, until stopped.
    RoutineId StartRoutine(std::function<bool()> fn, const Object* owner = nullptr);
    void StopRoutine(RoutineId id);

    // Ticks of the platform clock (milliseconds of unscaled scene time plus the
    // seed's offset): the seed of the clock-seeded generators.
    std::int32_t ClockTicks() const;

    template <typename T, typename... Args>
    T& AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        systemIndex_[std::type_index(typeid(T))] = s.get();
        systems_.push_back(std::move(s));
        return ref;
    }
    template <typename T>
    T* GetSystem() const {
        auto it = systemIndex_.find(std::type_index(typeid(T)));
        return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
    }

    void SetMainThreadQueue(MainThreadQueue* queue) { mainThread_ = queue; }

    // One frame of frameTime unscaled seconds.
    void Step(float frameTime = 0.02f);
    void RunFrames(int frames, float frameTime = 0.02f);
    // Frames until the unscaled clock has advanced by seconds.
    void RunSeconds(double seconds, float frameTime = 0.02f);
    void FlushDestroyed();

    // Hooks for the objects and components this scene owns.
    void Register(Component& c);
    bool constructing() const { return constructionDepth_ > 0; }

private:
    struct Routine {
        RoutineId id;
        std::function<bool()> fn;
        std::weak_ptr<const void> owner;
        bool hasOwner;
        bool stopped = false;
    };
    template <typename Fn>
    void ForEachActive(Fn&& fn);
    void PhysicsStep();
    void StartPending();
    void RunTimers();
    void FreeObject(GameObject& object);
    void CompactRegistries();

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::size_t liveObjects_ = 0;
    std::vector<Component*> components_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    bool needsCompaction_ = false;
    TimerQueue timers_;
    std::vector<Routine> routines_;
    RoutineId nextRoutine_ = 1;
    double physicsAccumulator_ = 0;
    int constructionDepth_ = 0;
    std::int32_t clockOffset_ = 0;
    std::vector<std::unique_ptr<SceneSystem>> systems_;
    std::unordered_map<std::type_index, SceneSystem*> systemIndex_;
    MainThreadQueue* mainThread_ = nullptr;
};

}  // namespace Tarnwick::Platform
