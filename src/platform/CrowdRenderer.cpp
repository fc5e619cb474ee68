/*
 * Keeps crowd bodies as slots in one array, advances their clips each frame and gathers what is to
 * be drawn. A CrowdInstance joins through Add when enabled and leaves through RemoveInstance when
 * disabled; in between it is reached by a handle of slot index and generation, which Find checks.
 * instances_ runs parallel to prototypes_ and lists the handles of live instances, while free_
 * holds dead slots for reuse. FrameUpdate moves playback and raises events whose handlers may
 * change these arrays, so pointers into them must not be relied on after an event.
 */
#include "CrowdRenderer.h"

#include <algorithm>
#include <cmath>

#include "GameObject.h"

namespace Tarnwick::Platform {

CrowdRenderer::~CrowdRenderer() {
    // Components may outlive the renderer; clearing their pointer keeps a later OnDisable from
    // calling into a destroyed object.
    for (Slot& s : slots_)
        if (s.alive && s.component) s.component->renderer_ = nullptr;
}

CrowdRenderer& CrowdRenderer::Ensure(Scene& scene) {
    if (auto* r = scene.GetSystem<CrowdRenderer>()) return *r;
    return scene.AddSystem<CrowdRenderer>();
}

int CrowdRenderer::AddPrototype(CrowdPrototype prototype) {
    prototypes_.push_back(std::move(prototype));
    instances_.emplace_back();
    return static_cast<int>(prototypes_.size()) - 1;
}

const std::vector<CrowdInstanceId>& CrowdRenderer::Instances(int prototype) const {
    static const std::vector<CrowdInstanceId> none;
    if (prototype < 0 || prototype >= static_cast<int>(instances_.size())) return none;
    return instances_[static_cast<std::size_t>(prototype)];
}

const CrowdRenderer::Slot* CrowdRenderer::Find(CrowdInstanceId id) const {
    if (id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    // Removal raises the generation: after slot 3 with generation 1 is freed and reused, the new
    // handle is {3, 2} and the old {3, 1} finds nothing.
    return s.alive && s.generation == id.generation ? &s : nullptr;
}

bool CrowdRenderer::IsValid(CrowdInstanceId id) const { return Find(id) != nullptr; }

CrowdInstance* CrowdRenderer::GetInstance(CrowdInstanceId id) const {
    const Slot* s = Find(id);
    return s ? s->component : nullptr;
}

const CrowdPlayback* CrowdRenderer::GetPlayback(CrowdInstanceId id) const {
    const Slot* s = Find(id);
    return s ? &s->playback : nullptr;
}

int CrowdRenderer::PrototypeOf(CrowdInstanceId id) const {
    const Slot* s = Find(id);
    return s ? s->prototype : -1;
}

CrowdInstanceId CrowdRenderer::Add(int prototype, CrowdInstance& component) {
    if (prototype < 0 || prototype >= static_cast<int>(prototypes_.size())) return {};
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.alive = true;
    s.prototype = prototype;
    s.component = &component;
    s.playback = {};
    s.entered = false;
    ++s.serial;
    CrowdInstanceId id{index, s.generation};
    instances_[static_cast<std::size_t>(prototype)].push_back(id);
    ++live_;
    return id;
}

bool CrowdRenderer::RemoveInstance(CrowdInstanceId id) {
    Slot* s = Find(id);
    if (!s) return false;
    auto& list = instances_[static_cast<std::size_t>(s->prototype)];
    // A live slot's handle is in its prototype's list exactly once, so the search cannot fail;
    // erasing in place keeps the order of adding.
    list.erase(std::find(list.begin(), list.end(), id));
    s->alive = false;
    s->component = nullptr;
    ++s->generation;
    ++s->serial;
    free_.push_back(id.index);
    --live_;
    return true;
}

bool CrowdRenderer::StartAnimation(CrowdInstanceId id, int clip, float startTime, float speed, float transitionTime,
                                   std::optional<bool> loop) {
    Slot* s = Find(id);
    if (!s) return false;
    const auto& data = prototypes_[static_cast<std::size_t>(s->prototype)].animationData;
    if (!data || clip < 0 || clip >= static_cast<int>(data->clips.size())) return false;
    CrowdPlayback& p = s->playback;
    // Must run before clip and time are overwritten. A start during a running fade drops the older
    // clip and fades from the current one.
    p.previousClip = p.clip;
    p.previousTime = p.time;
    p.previousLoop = p.loop;
    p.clip = clip;
    p.time = std::max(0.0f, startTime);
    p.speed = speed;
    p.loop = loop.value_or(data->clips[static_cast<std::size_t>(clip)].loop);
    p.transitionTime = std::max(0.0f, transitionTime);
    p.transitionElapsed = 0;
    s->entered = true;
    ++s->serial;
    return true;
}

void CrowdRenderer::FrameUpdate(float dt) {
    // Instances added by a handler during this pass start playing next frame.
    std::vector<CrowdInstanceId> pass;
    pass.swap(pass_);  // reuses the buffer of the last pass
    pass.clear();
    // A copy, because handlers may change the lists; handles removed meanwhile fail Find below.
    for (const auto& list : instances_) pass.insert(pass.end(), list.begin(), list.end());
    for (CrowdInstanceId id : pass) {
        Slot* s = Find(id);
        if (!s || s->playback.clip < 0) continue;
        // Handlers may add prototypes or instances (moving slots): keep what we need by value.
        std::shared_ptr<const CrowdClipSet> data = prototypes_[static_cast<std::size_t>(s->prototype)].animationData;
        if (!data) continue;
        CrowdPlayback& p = s->playback;
        p.transitionElapsed = std::min(p.transitionElapsed + dt, p.transitionTime);
        const double from = p.time;
        // Negative speed counts as 0, so this step never moves time back. Time stays unwrapped:
        // from 1.8 with dt 0.5 and speed 2 it goes to 2.8, which a looping 2 second clip draws at
        // 0.8.
        const double to = from + static_cast<double>(dt) * std::max(p.speed, 0.0f);
        p.time = to;
        const bool inclusive = s->entered;
        // Cleared before the events are raised, since a handler that calls StartAnimation sets it
        // again for the next frame.
        s->entered = false;
        const std::uint32_t serial = s->serial;
        const AnimationClip& clip = data->clips[static_cast<std::size_t>(p.clip)];
        ForEachCrossedEvent(clip, p.loop, from, to, inclusive, [&](const AnimationEvent& e) {
            CrowdInstance* target = slots_[id.index].component;
            animationEvent.Raise(*target, e.floatParameter, e.intParameter, e.stringParameter);
            // The serial rises on start, removal and reuse, so any of these in the handler ends
            // this instance's events. The slot is found afresh because s and p may no longer point
            // to it.
            const Slot* now = Find(id);
            return now && now->serial == serial;
        });
    }
    pass_.swap(pass);
}

void CrowdRenderer::CollectDraws(int prototype, std::vector<CrowdDraw>& out) const {
    out.clear();
    if (prototype < 0 || prototype >= static_cast<int>(prototypes_.size())) return;
    const auto& data = prototypes_[static_cast<std::size_t>(prototype)].animationData;
    auto wrap = [&](int clip, double time, bool loop) -> float {
        if (!data || clip < 0) return 0;
        double len = data->clips[static_cast<std::size_t>(clip)].length;
        if (loop) return static_cast<float>(std::fmod(time, len));
        return static_cast<float>(std::min(time, len));
    };
    for (CrowdInstanceId id : instances_[static_cast<std::size_t>(prototype)]) {
        const Slot& s = slots_[id.index];
        const Transform& t = s.component->transform();
        const CrowdPlayback& p = s.playback;
        // Without a fade the current clip counts fully and nothing is divided by 0; 0.1 of a 0.4
        // second fade gives 0.25.
        float blend = p.transitionTime > 0 ? p.transitionElapsed / p.transitionTime : 1.0f;
        out.push_back({t.position(), t.rotation(), t.lossyScale(), p.clip, wrap(p.clip, p.time, p.loop),
                       p.previousClip, wrap(p.previousClip, p.previousTime, p.previousLoop), blend});
    }
}

// ---------------------------------------------------------------- CrowdInstance

bool CrowdInstance::registered() const { return renderer_ && renderer_->IsValid(id_); }

const CrowdPrototype* CrowdInstance::prototype() const {
    CrowdRenderer* r = renderer_ ? renderer_ : scene().GetSystem<CrowdRenderer>();
    if (!r || prototypeIndex < 0 || prototypeIndex >= static_cast<int>(r->prototypes().size())) return nullptr;
    return &r->prototypes()[static_cast<std::size_t>(prototypeIndex)];
}

void CrowdInstance::OnEnable() {
    if (renderer_) return;
    renderer_ = &CrowdRenderer::Ensure(scene());
    // With a bad prototypeIndex the handle is invalid but renderer_ stays set, so a later
    // SetPrototype can still join.
    id_ = renderer_->Add(prototypeIndex, *this);
}

void CrowdInstance::OnDisable() {
    if (!renderer_) return;
    renderer_->RemoveInstance(id_);
    renderer_ = nullptr;
}

void CrowdInstance::OnDetached() { OnDisable(); }

void CrowdInstance::SetPrototype(int index) {
    prototypeIndex = index;
    if (!renderer_) return;
    renderer_->RemoveInstance(id_);
    // The new slot has no clip started, so playback does not carry over to the new prototype.
    id_ = renderer_->Add(prototypeIndex, *this);
}

}  // namespace Tarnwick::Platform
