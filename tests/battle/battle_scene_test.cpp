// The shipped battle assembly on the shipped data.
#include <gtest/gtest.h>

#include <algorithm>

#include "Skirmish.h"
#include "account/Constants.h"
#include "battle/System_Cloud_Spawner.h"
#include "platform/Physics.h"

namespace {

using namespace Tarnwick;
using namespace Tarnwick::Platform;

// With clouds shown (as an online start may choose), clouds cross the field
// towards the end coordinate and leave there, so their number stays bounded.
TEST(BattleSceneClouds, CloudsCrossTheFieldAndLeave) {
    Oskan::Constants::isActiveCompanents = true;
    BattleScene battle(Testing::ShippedAssets(), {});
    auto profile = std::make_shared<DB::DB_User>();
    profile->userIndex = "0";
    profile->graphicsValue = 4;
    battle.SetReadyPlayer(profile);
    battle.sceneManager().dataScene.changeCloud = 100;
    battle.StartSoloBattle();
    Scene& scene = battle.scene();
    System::System_Cloud_Spawner* spawner = battle.sceneManager().cloudSpawner.get();
    ASSERT_TRUE(spawner && spawner->enabled()) << "clouds are shown";
    Transform* holder = spawner->cloudsParent.get();
    ASSERT_TRUE(holder);

    struct Seen {
        Ref<GameObject> cloud;
        float lastX;
    };
    std::vector<Seen> seen;
    int most = 0;
    for (int second = 0; second < 600; ++second) {
        scene.RunSeconds(1.0);
        most = std::max(most, holder->childCount());
        for (Transform* child : holder->children()) {
            GameObject* cloud = &child->gameObject();
            auto known = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.cloud.get() == cloud; });
            if (known == seen.end()) {
                // Pushed when it starts; checked from the next look on.
                seen.push_back({cloud, child->position().x});
                continue;
            }
            known->lastX = child->position().x;
            const Rigidbody* body = cloud->GetComponent<Rigidbody>();
            ASSERT_TRUE(body);
            EXPECT_GT(body->velocity.x, 0.0f) << "clouds drift towards the end";
            EXPECT_NEAR(body->velocity.z, 0.0f, 1e-3f);
        }
    }
    const auto gone = std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return !s.cloud; });
    EXPECT_GT(gone, 0) << seen.size() << " clouds spawned, none left";
    for (const Seen& s : seen) {
        if (!s.cloud) {
            EXPECT_GT(s.lastX, spawner->endPosition - 10.0f) << "a cloud vanished before the end";
        }
    }
    // A cloud lives at most as long as the slowest crossing; the spawner sends one per shortest pause.
    const float crossing = 2 * spawner->endPosition / spawner->limitSpeedClouds.x;
    EXPECT_LE(static_cast<float>(most), crossing / spawner->rateSpawn.x + 2) << seen.size() << " clouds spawned";
}

}  // namespace
