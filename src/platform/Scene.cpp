/*
 * Walks two flat lists, one of objects and one of components, by index, so a hook may add to them
 * in the middle of a pass. Freed entries turn null and keep their place, since slot_ and
 * sceneIndex_ hold positions; CompactRegistries later closes the gaps and renumbers. Destroy only
 * flags and queues, and FlushDestroyed, which Step calls last, frees through FreeObject.
 * Instantiate holds back waking until its outermost call has the whole tree.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>

namespace Tarnwick::Platform {

// Each prefab sits in its own allocation, so the returned reference outlives a rehash of the map.
// Registering a name again frees the prefab it held before.
const Prefab& PrefabRegistry::Register(Prefab prefab) {
    auto p = std::make_unique<Prefab>(std::move(prefab));
    const Prefab& ref = *p;
    prefabs_[ref.name] = std::move(p);
    return ref;
}

const Prefab* PrefabRegistry::Get(std::string_view name) const {
    auto it = prefabs_.find(std::string(name));
    return it == prefabs_.end() ? nullptr : it->second.get();
}

// The product wraps at 2^32 and the shift leaves 24 bits, so the offset is 0..16777215; seed 1
// gives 2654435761 >> 8 = 10368889.
Scene::Scene(std::string sceneName, std::uint32_t seed)
    : name(std::move(sceneName)), random(seed), clockOffset_(static_cast<std::int32_t>((seed * 2654435761u) >> 8)) {}

Scene::~Scene() {
    // Scene end: every object is destroyed with its hooks, parents first.
    for (auto& o : objects_)
        if (o && !o->transform().parent()) Destroy(o.get());
    // Flushed while systems_ is still filled, so OnDisable and OnDestroy hooks can still use
    // GetSystem.
    FlushDestroyed();
    systems_.clear();
}

GameObject* Scene::CreateGameObject(std::string objectName, Transform* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(objectName));
    GameObject* raw = obj.get();
    raw->slot_ = objects_.size();
    raw->building_ = constructing();
    objects_.push_back(std::move(obj));
    ++liveObjects_;
    if (parent) raw->transform().SetParent(parent, false);
    raw->RefreshActive();
    return raw;
}

GameObject* Scene::Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent) {
    std::size_t firstSlot = objects_.size();
    ++constructionDepth_;
    GameObject* root = CreateGameObject(prefab.name + "(Clone)");
    if (prefab.build) prefab.build(*root);
    if (parent) root->transform().SetParent(parent, false);
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    // A build function may instantiate other prefabs: the depth goes 1, 2, the inner call returns
    // here at 1 with its objects unwoken, and the outer one reaches 0 and wakes both, as the inner
    // slots come after its firstSlot.
    if (--constructionDepth_ > 0) return root;
    // The tree is complete: wake it, parents before children.
    std::size_t end = objects_.size();
    for (std::size_t i = firstSlot; i < end; ++i)
        if (objects_[i]) objects_[i]->building_ = false;
    for (std::size_t i = firstSlot; i < end; ++i) {
        GameObject* o = objects_[i].get();
        if (!o) continue;
        Transform* p = o->transform().parent();
        // With firstSlot 10, a root in slot 10 under an old parent in slot 4 is a top, and its
        // child in slot 11 is not. Objects the build left without a parent are tops too.
        bool topOfNewTree = !p || p->gameObject().slot_ < firstSlot;
        if (topOfNewTree) o->RefreshActive();
    }
    return root;
}

GameObject* Scene::Instantiate(std::string_view prefabName, Vec3 position, Quat rotation, Transform* parent) {
    const Prefab* p = prefabs.Get(prefabName);
    return p ? Instantiate(*p, position, rotation, parent) : nullptr;
}

// A delayed request sets no flag, so an earlier one can still go ahead; the Ref then reads null
// when the timer fires and the call does nothing.
void Scene::Destroy(GameObject* object, float delay) {
    if (!object) return;
    if (delay > 0) {
        Ref<GameObject> ref(object);
        Invoke([this, ref] { Destroy(ref.get()); }, delay);
        return;
    }
    if (object->destroyRequested_) return;
    object->destroyRequested_ = true;
    destroyQueue_.push_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyRequested_) return;
    component->destroyRequested_ = true;
    componentDestroyQueue_.push_back(component);
}

GameObject* Scene::Find(std::string_view objectName) const {
    for (auto& o : objects_)
        if (o && o->activeInHierarchy() && o->name == objectName) return o.get();
    return nullptr;
}

TimerId Scene::Invoke(std::function<void()> fn, float delay, const Object* owner) {
    return timers_.Add(time.time + std::max(0.0f, delay), std::move(fn), owner);
}

void Scene::CancelInvoke(TimerId id) { timers_.Cancel(id); }

RoutineId Scene::StartRoutine(std::function<bool()> fn, const Object* owner) {
    // hasOwner tells a routine without an owner from one whose owner is gone, since an empty
    // weak_ptr also reads as expired.
    Routine r{nextRoutine_++, std::move(fn), {}, owner != nullptr};
    if (owner) r.owner = owner->LifeToken();
    routines_.push_back(std::move(r));
    return routines_.back().id;
}

// Only marks the entry: RunTimers may be walking the list by index, and it erases marked entries
// after its pass.
void Scene::StopRoutine(RoutineId id) {
    for (Routine& r : routines_)
        if (r.id == id) r.stopped = true;
}

std::int32_t Scene::ClockTicks() const {
    // Rounding matters because 0.02f is just under 0.02: one such frame gives 19.9999996 ms, which
    // truncation would make 19 ticks instead of 20.
    return clockOffset_ + static_cast<std::int32_t>(std::llround(time.unscaledTime * 1000.0));
}

void Scene::Register(Component& c) {
    c.sceneIndex_ = components_.size();
    components_.push_back(&c);
}

template <typename Fn>
void Scene::ForEachActive(Fn&& fn) {
    // Components added during the phase are not visited until the next one.
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) fn(*c);
    }
}

void Scene::StartPending() {
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // A component not ready yet is looked at again on the next call, which after the first of
        // a frame's two calls is still in the same frame.
        if (c && !c->started_ && c->awoken_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            c->Start();
        }
    }
}

void Scene::PhysicsStep() {
    float dt = time.fixedDeltaTime;
    ForEachActive([](Component& c) { c.FixedUpdate(); });
    for (auto& s : systems_) s->FixedStep(dt);
    physics.Step(dt);
    // Advanced before the dispatch, so FixedUpdate sees the time at the start of the step and
    // OnTriggerEnter the time at its end.
    time.fixedTime += dt;
    physics.DispatchTriggers();
}

void Scene::RunTimers() {
    timers_.RunDue(time.time + 1e-9);

    // Routines started meanwhile wait for the next frame; stopped ones are dropped after the pass.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Routine& r = routines_[i];
        if (r.stopped || (r.hasOwner && r.owner.expired())) {
            r.stopped = true;
            continue;
        }
        // Out of the list while it runs: a routine may start another, which reallocates the list.
        auto fn = std::move(r.fn);
        const bool more = fn();
        // r may dangle by now, so the entry is fetched again; |= keeps a StopRoutine made by fn
        // itself.
        Routine& after = routines_[i];
        after.fn = std::move(fn);
        after.stopped |= !more;
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const Routine& r) { return r.stopped; }),
                    routines_.end());
}

void Scene::Step(float frameTime) {
    time.unscaledDeltaTime = frameTime;
    time.deltaTime = frameTime * time.timeScale;
    time.unscaledTime += frameTime;
    time.time += time.deltaTime;
    ++time.frameCount;

    if (mainThread_) mainThread_->Drain();

    StartPending();
    // From an empty accumulator, a frame of 0.05 gives two steps of 0.02 and carries about 0.01
    // over. A stall of 1 s adds only 1/3, so 16 steps; physics does not make up the rest, though
    // time.time counts it in full.
    physicsAccumulator_ += std::min(time.deltaTime, time.maximumDeltaTime);
    while (physicsAccumulator_ >= time.fixedDeltaTime - 1e-7) {
        physicsAccumulator_ -= time.fixedDeltaTime;
        PhysicsStep();
    }

    StartPending();
    ForEachActive([](Component& c) { c.Update(); });
    RunTimers();
    for (auto& s : systems_) s->FrameUpdate(time.deltaTime);
    ForEachActive([](Component& c) { c.LateUpdate(); });
    FlushDestroyed();
}

void Scene::RunFrames(int frames, float frameTime) {
    for (int i = 0; i < frames; ++i) Step(frameTime);
}

// frameTime must be above zero or the clock never reaches end. The last frame may overshoot; zero
// or negative seconds run none.
void Scene::RunSeconds(double seconds, float frameTime) {
    double end = time.unscaledTime + seconds - 1e-9;
    while (time.unscaledTime < end) Step(frameTime);
}

namespace {
void CollectSubtree(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children()) CollectSubtree(c->gameObject(), out);
}
}  // namespace

// The whole tree gets OnDisable, then OnDestroy, and only then is freed, so hooks can still reach
// the other objects in it. Each flag is cleared before its hook, so the hook is not delivered
// twice.
void Scene::FreeObject(GameObject& root) {
    std::vector<GameObject*> tree;
    CollectSubtree(root, tree);
    for (GameObject* o : tree) {
        o->destroyRequested_ = true;
        o->activeInHierarchy_ = false;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.onEnableDelivered_) {
                c.onEnableDelivered_ = false;
                c.OnDisable();
            }
        }
    }
    for (GameObject* o : tree)
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.awoken_) {
                c.awoken_ = false;
                c.OnDestroy();
            }
        }
    root.transform().DetachSilently();
    // Children before parents, so no freed parent is left in a child's links.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* o = *it;
        for (auto& c : o->components_) {
            c->OnDetached();
            components_[c->sceneIndex_] = nullptr;
        }
        o->transform().DetachSilently();
        objects_[o->slot_].reset();
        --liveObjects_;
    }
    needsCompaction_ = true;
}

void Scene::FlushDestroyed() {
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // Hooks below may queue more, so the queue is moved out first and the outer loop picks up
        // the additions.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c) continue;
            GameObject& o = c->gameObject();
            if (o.destroyRequested_) continue;  // freed with its object
            if (c->onEnableDelivered_) {
                c->onEnableDelivered_ = false;
                c->OnDisable();
            }
            if (c->awoken_) {
                c->awoken_ = false;
                c->OnDestroy();
            }
            c->OnDetached();
            components_[c->sceneIndex_] = nullptr;
            auto& list = o.components_;
            list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
            needsCompaction_ = true;
        }
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        // Objects inside a subtree freed earlier in this pass read null.
        for (auto& ref : objs)
            if (GameObject* o = ref.get()) FreeObject(*o);
    }
    if (needsCompaction_) CompactRegistries();
}

// Keeps the order, so hooks and Find still go by creation. From [A, null, B], B moves from 2 to 1.
// w never passes r, so no unread entry is overwritten.
void Scene::CompactRegistries() {
    needsCompaction_ = false;
    std::size_t w = 0;
    for (std::size_t r = 0; r < components_.size(); ++r)
        if (components_[r]) {
            components_[r]->sceneIndex_ = w;
            components_[w++] = components_[r];
        }
    components_.resize(w);
    w = 0;
    for (std::size_t r = 0; r < objects_.size(); ++r)
        if (objects_[r]) {
            objects_[r]->slot_ = w;
            objects_[w++] = std::move(objects_[r]);
        }
    objects_.resize(w);
}

}  // namespace Tarnwick::Platform
