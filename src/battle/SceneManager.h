#pragma once
// The battle scene driver. This holds the parts the bases and units use:
// sides, battle kind and the unit events; battle set-up builds on it.
#include <string>
#include <vector>

#include "battle/BattleTypes.h"
#include "platform/Event.h"
#include "platform/Scene.h"
#include "platform/TransformRef.h"

namespace Tarnwick::System {
class System_Base;
}

namespace Tarnwick {

class SceneManager : public Platform::Component {
public:
    using KilledUnit = Platform::Event<const std::string&>;
    using BuyUnit = Platform::Event<const std::string&>;

    int playerNumber = 0;
    int enemyNumber = 1;
    std::vector<Platform::Ref<System::System_Base>> bases;
    bool startGame = false;
    TypeGame typeGame = TypeGame::none;
    Platform::TransformRef oldKilledUnit;

    KilledUnit OnKilledUnit_Event;
    BuyUnit OnBuyUnit_Event;

    const std::string& killUnit() const { return killUnit_; }
    const std::string& buyUnit() const { return buyUnit_; }

    // One kill is reported once, however many blows land on it.
    void SetKilledUnit(Platform::Transform* killedTransform, const std::string& nameClass);
    void SetBuyUnit(const std::string& nameClass);
    // Online: hands this side's base state to the peer.
    void SendDataBase();

private:
    std::string killUnit_;
    std::string buyUnit_;
};

}  // namespace Tarnwick
