#pragma once
// A camera: where the scene is seen from. The pose is the object's transform;
// the window draws through the enabled screen camera of highest depth.
#include <string>

#include "Component.h"

namespace Tarnwick::Platform {

// A picture a camera draws into instead of the screen; raw image widgets show
// it by name. The window sees only what lies within the camera's far plane.
struct RenderTexture {
    std::string name;
    int width = 0;
    int height = 0;
    bool operator==(const RenderTexture&) const = default;
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    // An empty name draws to the screen.
    RenderTexture targetTexture;
};

}  // namespace Tarnwick::Platform
