#pragma once
// Drifting clouds: the spawner wanders its spawn point and releases a cloud
// after a random pause; each cloud is pushed once and removed past the end.
#include "platform/Math.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/TransformRef.h"

namespace Tarnwick::System {

class System_Cloud_Spawner : public Platform::Component {
public:
    const Platform::Prefab* cloudPrefab = nullptr;
    Platform::Vec2 limitSpeedClouds{1, 3};  // min, max
    float speedClouds = 0;
    Platform::TransformRef cloudsParent;
    Platform::Vec2 rateSpawn{4, 10};
    float timerSpawn = 0;
    Platform::Vec2 limitStartPosition{-80, 80};  // depth (z)
    Platform::Vec2 limitHeight{40, 60};
    Platform::Vec2 spreadStartPosition{5, 25};
    float endPosition = 150;

    // Draws this battle's speed and sends the clouds already in the holder on their way.
    void StartSpawner();
    void SpawnCloud();

protected:
    void Update() override;
};

class System_Cloud_Move : public Platform::Component {
public:
    float speed = 0;
    float endPosition = 0;
    Platform::Ref<Platform::Rigidbody> thisRigidbody;

protected:
    void Start() override;
    void Update() override;
};

}  // namespace Tarnwick::System
