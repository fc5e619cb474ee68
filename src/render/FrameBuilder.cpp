/*
 * Walks a scene and fills a Frame with per-model instance batches, glows, health bars and sound
 * cues. Build picks the screen camera and BuildView takes a given one; both go through BuildFrom,
 * which clears the frame, adds the battlefield, then the mesh renderers, then the crowd bodies
 * without a renderer. Between frames, tracks_ remembers when each object was first seen and how
 * fast it moves, which drives spawn cues, blood growth and the fallback run pose. Both views of
 * one builder share these tracks, so an object seen by one is not new to the other.
 */
#include "render/FrameBuilder.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/CrowdRenderer.h"
#include "platform/GameObject.h"
#include "platform/Renderer.h"

namespace Tarnwick::Render {

using namespace Platform;

const char* PoseName(Pose pose) {
    switch (pose) {
        case Pose::Idle: return "idle";
        case Pose::Run: return "run";
        case Pose::Attack: return "attack";
        case Pose::Dead: return "dead";
    }
    return "?";
}

Pose PoseFromName(std::string_view s) {
    auto has = [&](std::string_view w) { return s.find(w) != std::string_view::npos; };
    // The tests run from the strongest state down, so a name that matches several takes the first:
    // "Run_Attack" gives Attack. A name that matches nothing falls through to Idle.
    if (has("Dead") || has("dead") || has("Death") || has("death")) return Pose::Dead;
    if (has("Attack") || has("attack") || has("Bow_") || has("Shoot") || has("shoot")) return Pose::Attack;
    if (has("Run") || has("run") || has("Walk") || has("walk")) return Pose::Run;
    return Pose::Idle;
}

const Batch* Frame::Find(int model) const {
    for (const Batch& b : batches)
        if (b.model == model) return &b;
    return nullptr;
}

namespace {

// Alpha is ignored; a tint that is black or nearly so counts as no highlight.
bool Visible(const Color& c) { return c.r + c.g + c.b > 0.01f; }

InstanceData MakeInstance(const Mat4& m, Color c, Pose pose, float phase) {
    // Zeroing first leaves the two unused pose slots at 0, so no stray values reach the GPU.
    InstanceData d{};
    std::memcpy(d.model, m.m, sizeof d.model);
    d.color[0] = c.r; d.color[1] = c.g; d.color[2] = c.b; d.color[3] = c.a;
    d.pose[0] = static_cast<float>(static_cast<int>(pose));
    d.pose[1] = phase;
    return d;
}

// A stable per-object offset so that a crowd does not move in step.
float PhaseOffset(const void* p) {
    // The hash is cut to 0..999, which gives offsets from 0 to about 13.7 seconds.
    auto h = std::hash<const void*>{}(p);
    return static_cast<float>(h % 1000) * 0.0137f;
}

}  // namespace

FrameBuilder::Track& FrameBuilder::TrackOf(const GameObject& object, double now, ModelKind kind, Frame& out) {
    auto it = tracks_.find(&object);
    // A new object can be allocated at a freed one's address, so the pointer alone doesn't
    // identify it. The two owner_before tests compare ownership in both directions: if either
    // holds, the stored track belongs to another object and is replaced.
    bool fresh = it == tracks_.end() || it->second.life.expired() || it->second.life.owner_before(object.LifeToken()) ||
                 object.LifeToken().owner_before(it->second.life);
    if (fresh) {
        Track t;
        t.life = object.LifeToken();
        t.born = now;
        t.lastPosition = object.transform().position();
        t.lastSeen = now;
        it = tracks_.insert_or_assign(&object, t).first;
        // Objects already present in the builder's first frame make no sound, otherwise a whole
        // army would announce itself at once.
        if (primed_ && cues) {
            if (kind == ModelKind::Shell) out.cues.push_back(SoundCue::Shot);
            if (kind == ModelKind::Blood) out.cues.push_back(SoundCue::Hit);
            if (kind == ModelKind::Unit) out.cues.push_back(SoundCue::Spawn);
        }
    }
    return it->second;
}

void FrameBuilder::Add(Frame& out, int model, const InstanceData& data) {
    if (static_cast<std::size_t>(model) >= slotOfModel_.size()) slotOfModel_.resize(static_cast<std::size_t>(model) + 1, -1);
    int& slot = slotOfModel_[static_cast<std::size_t>(model)];
    // slotOfModel_ caches which batch holds a model, which saves a search per instance. The cached
    // slot is checked against the batch itself, so a stale number starts a new batch instead of
    // adding to a wrong one.
    if (slot < 0 || static_cast<std::size_t>(slot) >= out.batches.size() || out.batches[static_cast<std::size_t>(slot)].model != model) {
        out.batches.push_back({model, {}});
        slot = static_cast<int>(out.batches.size() - 1);
    }
    out.batches[static_cast<std::size_t>(slot)].instances.push_back(data);
    ++out.objects;
}

void FrameBuilder::Build(Scene& scene, SceneAdapter* adapter, Frame& out) {
    // The comparison is strict, so among cameras of equal depth the first one found is kept. With
    // no match best stays null and the frame uses the default CameraView.
    const Camera* best = nullptr;
    for (Camera* c : scene.FindObjectsOfType<Camera>())
        if (c->enabled() && c->targetTexture.name.empty() && (!best || c->depth > best->depth)) best = c;
    BuildFrom(scene, best, true, adapter, out);
}

void FrameBuilder::BuildView(Scene& scene, const Camera& camera, SceneAdapter* adapter, Frame& out) {
    BuildFrom(scene, &camera, false, adapter, out);
}

void FrameBuilder::BuildFrom(Scene& scene, const Camera* best, bool screen, SceneAdapter* adapter, Frame& out) {
    out.sky = screen;
    out.batches.clear();
    out.glows.clear();
    out.bars.clear();
    out.cues.clear();
    out.objects = 0;
    // Batches were just cleared, so every cached slot is reset; the table keeps its size for the
    // next frame.
    std::fill(slotOfModel_.begin(), slotOfModel_.end(), -1);
    const double now = scene.time.time;
    const float t = static_cast<float>(now);
    out.camera = CameraView{};
    if (best) {
        out.camera.position = best->transform().position();
        out.camera.rotation = best->transform().rotation();
        out.camera.fieldOfView = best->fieldOfView;
        out.camera.nearClip = best->nearClipPlane;
        out.camera.farClip = best->farClipPlane;
        out.camera.fromScene = true;
    }
    const float far2 = farDetailDistance * farDetailDistance;
    // Distances are compared squared to avoid a square root: with a limit of 50, a unit is swapped
    // once its squared distance exceeds 2500. Models of other kinds keep full detail.
    auto detail = [&](int model, Vec3 at) {
        if (far2 <= 0 || library_.model(model).kind != ModelKind::Unit) return model;
        return (at - out.camera.position).sqrMagnitude() > far2 ? library_.FarDetail(model) : model;
    };

    // A texture camera sees only what stands within its far plane.
    const float cull2 = screen ? 0.0f : out.camera.farClip * out.camera.farClip;
    // A limit of 0 turns culling off, which is the case for the screen view. The test uses the
    // object's position, not its size.
    auto culled = [&](Vec3 at) { return cull2 > 0 && (at - out.camera.position).sqrMagnitude() > cull2; };

    // Ground and obstacles are models stretched by their instance scale; the ground's
    // two-dimensional size goes to x and z, with y left at 1.
    if (battlefield_ && screen) {
        const Battlefield& bf = *battlefield_;
        Add(out, library_.Find("ground"),
            MakeInstance(Mat4::TRS(bf.groundCenter, {}, {bf.groundSize.x, 1, bf.groundSize.y}), groundColor, Pose::Idle, 0));
        for (const BattlefieldBox& o : bf.obstacles)
            Add(out, library_.Find("obstacle:" + o.name),
                MakeInstance(Mat4::TRS(o.center, Quat::Euler(0, o.yaw, 0), o.size), obstacleColor, Pose::Idle, 0));
    }

    CrowdRenderer* crowd = scene.GetSystem<CrowdRenderer>();
    // Returns false without touching pose or phase when the crowd has no usable clip, so the
    // caller's earlier values stand as the fallback.
    auto crowdPose = [&](const CrowdInstance* ci, Pose& pose, float& phase) {
        if (!crowd || !ci || !ci->registered()) return false;
        const CrowdPlayback* pb = crowd->GetPlayback(ci->id());
        const CrowdPrototype* proto = ci->prototype();
        if (!pb || pb->clip < 0 || !proto || !proto->animationData) return false;
        const auto& clips = proto->animationData->clips;
        if (static_cast<std::size_t>(pb->clip) >= clips.size()) return false;
        pose = PoseFromName(clips[static_cast<std::size_t>(pb->clip)].name);
        phase = static_cast<float>(pb->time);
        return true;
    };

    for (MeshRenderer* r : scene.FindObjectsOfType<MeshRenderer>()) {
        if (!r->enabled() || r->sharedMesh.empty()) continue;
        GameObject& o = r->gameObject();
        if (culled(o.transform().position())) continue;
        int model = library_.Find(r->sharedMesh);
        // A copy: building a far-detail model may move the library's storage.
        struct {
            ModelKind kind;
            float glowRadius;
            Color glowColor;
        } const desc{library_.model(model).kind, library_.model(model).glowRadius, library_.model(model).glowColor};
        Transform& tr = o.transform();
        Vec3 pos = tr.position();
        Track& track = TrackOf(o, now, desc.kind, out);
        float dt = static_cast<float>(now - track.lastSeen);
        // A second view built at the same scene time has dt 0, and dividing by it would ruin the
        // speed, so the track is left as it is.
        if (dt > 1e-4f) {
            float moved = Vec3::Distance(pos, track.lastPosition) / dt;
            // Smoothing keeps one uneven frame from flipping the pose. A body that starts moving
            // at 1 unit per second reaches 0.4 after one frame and 0.64 after two, which passes
            // the 0.5 needed for running.
            track.speed = track.speed * 0.6f + moved * 0.4f;
            track.lastPosition = pos;
            track.lastSeen = now;
        }
        Color color = r->color;
        Pose pose = Pose::Idle;
        float phase = t + PhaseOffset(&o);
        Vec3 scale = tr.lossyScale();

        // A visible highlight on the object or a parent replaces the renderer's own colour.
        if (desc.kind == ModelKind::Unit || desc.kind == ModelKind::Weapon) {
            if (auto* h = o.GetComponentInParent<HighlightEffect>(); h && Visible(h->seeThroughTintColor))
                color = h->seeThroughTintColor;
        }
        if (desc.kind == ModelKind::Unit) {
            // Pose sources are tried in order: the animator's named state, then the crowd clip,
            // then motion. Each is used only if the ones before gave nothing.
            bool posed = false;
            if (auto* a = o.GetComponentInParent<Animator>(); a && a->runtimeAnimatorController()) {
                std::string_view state = a->GetCurrentStateName();
                if (!state.empty()) {
                    pose = PoseFromName(state);
                    // normalizedTime counts in clip lengths, so it is turned into seconds: 1.5 in
                    // a 2-second clip gives 3. The floor of 0.1 keeps the phase moving when a clip
                    // reports length 0.
                    phase = a->GetCurrentAnimatorStateInfo().normalizedTime * std::max(0.1f, a->GetCurrentAnimatorStateInfo().length);
                    posed = true;
                }
            }
            if (!posed) posed = crowdPose(o.GetComponentInParent<CrowdInstance>(), pose, phase);
            if (!posed && track.speed > 0.5f) pose = Pose::Run;
        }
        if (desc.kind == ModelKind::Blood) {
            float age = static_cast<float>(now - track.born);
            // Blood starts at 0.3 of its size, is full at 0.28 s, holds until 0.6 s and shrinks to
            // nothing at 1.6 s. The outer max stops the scale from going negative afterwards.
            float grow = std::min(1.0f, 0.3f + age * 2.5f) * std::max(0.0f, 1.0f - std::max(0.0f, age - 0.6f));
            scale = scale * grow;
        }
        Add(out, detail(model, pos), MakeInstance(Mat4::TRS(pos, tr.rotation(), scale), color, pose, phase));
        if (desc.glowRadius > 0 && glows) {
            // The sprite is round, so the largest axis of the scale sets its radius. Shells glow
            // in their own colour, other models in the one their model defines.
            float s = std::max({scale.x, scale.y, scale.z});
            out.glows.push_back({pos, desc.glowRadius * s, desc.kind == ModelKind::Shell ? color : desc.glowColor});
        }
    }

    // Crowd bodies that carry no renderer of their own are drawn by prototype name.
    if (crowd)
        for (int p = 0; p < static_cast<int>(crowd->prototypes().size()); ++p) {
            int model = -1;
            for (CrowdInstanceId id : crowd->Instances(p)) {
                CrowdInstance* ci = crowd->GetInstance(id);
                // Instances with a mesh renderer belong to the loop above; drawing them here too
                // would show them twice.
                if (!ci || ci->gameObject().GetComponentInChildren<MeshRenderer>()) continue;
                // The model is looked up once per prototype, and not before some instance needs
                // it.
                if (model < 0) model = library_.Find(crowd->prototypes()[static_cast<std::size_t>(p)].name);
                GameObject& o = ci->gameObject();
                if (culled(o.transform().position())) continue;
                // Called for its cue and to register the object. Speed is not updated here, so a
                // body without a usable clip stays idle even while it moves.
                TrackOf(o, now, library_.model(model).kind, out);
                Pose pose = Pose::Idle;
                float phase = t + PhaseOffset(&o);
                crowdPose(ci, pose, phase);
                Color color = Color::white();
                if (auto* h = o.GetComponentInParent<HighlightEffect>(); h && Visible(h->seeThroughTintColor))
                    color = h->seeThroughTintColor;
                Vec3 at = o.transform().position();
                Add(out, detail(model, at),
                    MakeInstance(Mat4::TRS(at, o.transform().rotation(), o.transform().lossyScale()), color, pose, phase));
            }
        }

    // Forget freed objects.
    for (auto it = tracks_.begin(); it != tracks_.end();)
        it = it->second.life.expired() ? tracks_.erase(it) : std::next(it);
    // Set after the first frame is complete, so that cues start with the next one.
    primed_ = true;

    out.environment = adapter ? adapter->GetEnvironment(scene) : Environment{};
    if (adapter && screen) adapter->CollectHealthBars(scene, out.bars);
}

}  // namespace Tarnwick::Render
