#pragma once
#include <cmath>

#include "catalogue/WeaponTemplate.h"
#include "platform/Math.h"

namespace Tarnwick::System {

enum class AnimationBehaviour : int { Idle = 0, Run = 1, Attack = 2, Dead = 3 };

// Physics layers of combat. Fighting bodies (and weapon models, which carry no
// collider) are on kUnitLayer; the showcase figure's models on kDummyLayer.
// Finder zones only meet fighting bodies, projectiles only their target zones.
inline constexpr int kUnitLayer = 8;
inline constexpr int kFinderLayer = 9;
inline constexpr int kShellLayer = 10;
inline constexpr int kDummyLayer = 13;

inline float HorizontalDistance(Platform::Vec3 a, Platform::Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace Tarnwick::System
