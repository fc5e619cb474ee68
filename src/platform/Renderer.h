#pragma once
// What the window draws for an object: a named mesh with a material and tint.
// Headless these are plain data.
#include <string>

#include "Component.h"
#include "Math.h"

namespace Tarnwick::Platform {

class MeshRenderer : public Component {
public:
    std::string sharedMesh;
    std::string sharedMaterial;
    Color color = Color::white();
};

// A skinned body; the window poses it from the object's animator.
class SkinnedMeshRenderer : public MeshRenderer {};

// Outline and see-through tint of a body.
class HighlightEffect : public Component {
public:
    Color seeThroughBorderColor;
    Color seeThroughTintColor;
    int refreshCount = 0;
    void Refresh() { ++refreshCount; }
};

}  // namespace Tarnwick::Platform
