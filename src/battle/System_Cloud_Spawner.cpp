/*
 * Spawns clouds at a point that wanders at random within height and depth limits. StartSpawner
 * draws one speed that later clouds share, so it has to run before SpawnCloud, or clouds are made
 * with the default speed of 0. Each cloud turns its speed into a single push in Start and destroys
 * itself once past endPosition.
 */
#include "battle/System_Cloud_Spawner.h"

#include <algorithm>

namespace Tarnwick::System {

void System_Cloud_Spawner::StartSpawner() {
    speedClouds = scene().random.Range(limitSpeedClouds.x, limitSpeedClouds.y);
    Platform::Transform* holder = cloudsParent.get();
    if (!holder) {
        // The holder may not exist yet, so the whole start is tried again every 0.3 seconds.
        scene().Invoke([this] { StartSpawner(); }, 0.3f, this);
        return;
    }
    for (Platform::Transform* child : holder->children()) {
        if (auto* cloud = child->gameObject().GetComponent<System_Cloud_Move>()) {
            // Speed is set before the cloud is activated because Start reads it once for the push.
            cloud->speed = speedClouds;
            cloud->endPosition = endPosition;
        }
        child->gameObject().SetActive(true);
    }
}

void System_Cloud_Spawner::Update() {
    // With the default timer of 0, the first Update spawns at once.
    if (timerSpawn <= 0) {
        SpawnCloud();
        timerSpawn = scene().random.Range(rateSpawn.x, rateSpawn.y);
    } else {
        timerSpawn -= scene().time.deltaTime;
    }
}

void System_Cloud_Spawner::SpawnCloud() {
    Platform::Random& r = scene().random;
    const float sign = r.Range(0, 2) == 0 ? -1.0f : 1.0f;
    const float step = r.Range(spreadStartPosition.x, spreadStartPosition.y);
    const int lift = r.RangeInclusive(-5, 4);
    Platform::Vec3 p = transform().position();
    // The spawner itself moves, so each step starts from the last position. At z 70 a step of +20
    // gives 90, clamped to 80. Taking min and max lets the limits be given in either order.
    p.y = std::clamp(p.y + static_cast<float>(lift), std::min(limitHeight.x, limitHeight.y), std::max(limitHeight.x, limitHeight.y));
    p.z = std::clamp(p.z + step * sign, std::min(limitStartPosition.x, limitStartPosition.y),
                     std::max(limitStartPosition.x, limitStartPosition.y));
    transform().SetPosition(p);
    if (!cloudPrefab) return;
    Platform::GameObject* made = scene().Instantiate(*cloudPrefab, p, transform().rotation(), cloudsParent.get());
    if (auto* cloud = made->GetComponentInChildren<System_Cloud_Move>(true)) {
        cloud->speed = speedClouds;
        cloud->endPosition = endPosition;
    }
}

void System_Cloud_Move::Start() {
    if (!thisRigidbody) thisRigidbody = GetComponent<Platform::Rigidbody>();
    if (thisRigidbody) thisRigidbody->AddForce(transform().forward() * (speed * 1000.0f));
    Platform::Random& r = scene().random;
    const float s = static_cast<float>(r.RangeInclusive(5, 49));
    const float a = r.Range(0.75f, 1.25f), b = r.Range(0.75f, 1.25f);
    transform().localScale = {s, s * a, s * b};
}

void System_Cloud_Move::Update() {
    // Only x is tested, so clouds have to drift towards positive x to be removed.
    if (transform().position().x >= endPosition) scene().Destroy(&gameObject());
}

}  // namespace Tarnwick::System
