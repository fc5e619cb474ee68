#pragma once
// A projectile: a body pushed towards an aim point that applies its shooter's
// hit when it reaches the target zone placed there.
#include <string>
#include <vector>

#include "platform/Physics.h"
#include "units/System_Weapon.h"

namespace Tarnwick::System {

class System_Unit;
class System_Base_AttackPoint;

// Glow of a projectile; drawn by the window, plain data headless.
class ShellLight : public Platform::Component {
public:
    Platform::Color color = Platform::Color::white();
    float range = 2;
    bool castShadows = true;
};

// A one-shot particle burst; the window draws it, headless it counts plays.
class ParticleBurst : public Platform::Component {
public:
    Platform::Color color = Platform::Color::white();
    int playCount = 0;
    void Play() { ++playCount; }
};

class System_Shell : public Platform::Component {
public:
    Platform::Ref<System_Unit> unit;
    Platform::Ref<System_Unit> target;
    Platform::Ref<System_Base_AttackPoint> attackPoint;
    Platform::Ref<Platform::Rigidbody> thisRigidbody;
    Platform::Ref<ShellLight> thisLight;
    Platform::Ref<ParticleBurst> explosion;
    float speed = 1;
    Platform::Ref<Platform::Collider> targetZone;
    bool hitDestroy = true;
    float timeToTaraget = 0;
    const Platform::Prefab* audioPlayer = nullptr;
    std::vector<std::string> audioClips;
    RandomNextValue randomNextValue;

    void StartShell(Platform::Vec3 tartgetPosition);
    void OnTriggerEnter(Platform::Collider& other) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Platform::GameObject& Root() const;
};

}  // namespace Tarnwick::System
