#pragma once

namespace Tarnwick::System {

enum class WeaponType : int { oneHand = 0, twoHand = 1, bow = 2, stab = 3, shield = 4 };
enum class AttackType : int { melee = 0, range = 1 };
enum class WeaponBone : int { leftHand = 0, rightHand = 1, leftForearm = 2, rightForearm = 3 };
enum class AnimationBehaviour : int { Idle = 0, Run = 1, Attack = 2, Dead = 3 };

}  // namespace Tarnwick::System
