#pragma once
// Scene parts the driver switches: the sun light, the sky, the shadow
// softener and the optimizer that follows the active camera. Plain data
// headless; the window reads them.
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace Tarnwick {

class Light : public Platform::Component {
public:
    enum class Shadows { None, Hard, Soft };
    Platform::Color color = Platform::Color::white();
    float intensity = 1.0f;
    Shadows shadows = Shadows::Soft;
};

// The sky of the scene; one per scene, on the scene driver's object.
class RenderSky : public Platform::Component {
public:
    std::string skybox;
};

// Softens the sun's shadows; switched off on phones.
class SoftShadows : public Platform::Component {};

// Skips work for what the target camera cannot see.
class SceneOptimizer : public Platform::Component {
public:
    Platform::Ref<Platform::GameObject> targetCamera;
};

}  // namespace Tarnwick
