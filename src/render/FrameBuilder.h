#pragma once
// Turns a scene into what one frame draws, without touching the GPU: every
// active, enabled MeshRenderer (and every crowd instance without one) becomes
// an instance of its mesh name's model, grouped so that each model is one
// instanced draw. Poses come from the Animator's state, the crowd clip or, for
// bodies without either, from their motion.
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Battlefield.h"
#include "platform/Camera.h"
#include "platform/Scene.h"
#include "render/Mat4.h"
#include "render/Meshes.h"
#include "render/SceneAdapter.h"

namespace Tarnwick::Render {

enum class Pose { Idle = 0, Run = 1, Attack = 2, Dead = 3 };
const char* PoseName(Pose pose);
// Animator state or crowd clip names: "Run", "Attack_OneHand", "Bow_Load", "Dead"...
Pose PoseFromName(std::string_view stateName);

struct InstanceData {
    float model[16];
    float color[4];
    float pose[4];  // pose, phase seconds, 0, 0
};

struct Batch {
    int model = -1;
    std::vector<InstanceData> instances;
};

struct GlowSprite {
    Platform::Vec3 position;
    float radius = 1;
    Platform::Color color;
};

struct CameraView {
    Platform::Vec3 position{0, 60, -112};
    Platform::Quat rotation = Platform::Quat::Euler(34, 0, 0);
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 1000;
    bool fromScene = false;
};

enum class SoundCue { Shot, Hit, Spawn };

struct Frame {
    std::vector<Batch> batches;  // one per model drawn, non-empty only
    // Into a camera's texture: a plain background instead of the sky.
    bool sky = true;
    Platform::Color background{0, 0, 0, 0};
    std::vector<GlowSprite> glows;
    std::vector<HealthBar> bars;
    std::vector<SoundCue> cues;
    CameraView camera;
    Environment environment;
    int objects = 0;  // instances in all batches
    const Batch* Find(int model) const;
};

class FrameBuilder {
public:
    // Bodies farther from the camera than this use their far-detail model; 0 keeps full detail.
    float farDetailDistance = 0;
    // Glow sprites of projectiles and magic weapons (effect detail).
    bool glows = true;
    // Sound cues for what first appears; a second view of the same scene keeps quiet.
    bool cues = true;
    explicit FrameBuilder(MeshLibrary& library, float farDetail = 0)
        : farDetailDistance(farDetail), library_(library) {}
    void SetBattlefield(const Platform::Battlefield* battlefield) { battlefield_ = battlefield; }
    Platform::Color groundColor{0.42f, 0.55f, 0.30f, 1};
    Platform::Color obstacleColor{0.52f, 0.48f, 0.42f, 1};

    // The screen view: the enabled camera of highest depth that has no target texture.
    void Build(Platform::Scene& scene, SceneAdapter* adapter, Frame& out);
    // What `camera` sees of the scene within its far plane, for its target
    // texture: no battlefield, sky or health bars.
    void BuildView(Platform::Scene& scene, const Platform::Camera& camera, SceneAdapter* adapter, Frame& out);

private:
    void BuildFrom(Platform::Scene& scene, const Platform::Camera* camera, bool screen, SceneAdapter* adapter,
                   Frame& out);
    struct Track {
        std::weak_ptr<const void> life;
        double born = 0;
        Platform::Vec3 lastPosition;
        double lastSeen = 0;
        float speed = 0;
    };
    Track& TrackOf(const Platform::GameObject& object, double now, ModelKind kind, Frame& out);
    void Add(Frame& out, int model, const InstanceData& data);

    MeshLibrary& library_;
    const Platform::Battlefield* battlefield_ = nullptr;
    std::unordered_map<const Platform::GameObject*, Track> tracks_;
    std::vector<int> slotOfModel_;
    bool primed_ = false;
};

}  // namespace Tarnwick::Render
