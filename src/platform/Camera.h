#pragma once
// A camera: where the scene is seen from. The pose is the object's transform;
// the window draws through the enabled camera of highest depth.
#include "Component.h"

namespace Tarnwick::Platform {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
};

}  // namespace Tarnwick::Platform
