#pragma once
// The battle's scene data and one side's base state, as the scene driver
// keeps them. The match protocol gives them their wire form.
#include <cstdint>

namespace Tarnwick {

class Data_SceneManager {
public:
    std::int32_t changeCloud = 0;   // 0–100; clouds from 25 on
    std::int32_t numberSkybox = 0;  // sky variant, 0 or 1
    std::int32_t numberPlayerHost = 0;
    std::int32_t numberPlayerOther = 1;
    // Positions of the two players' profiles in the game manager's user list.
    std::int32_t indexPlayerOne = -1;
    std::int32_t indexPlayerTwo = -1;
};

class Data_Base {
public:
    float health = 0;
    std::int32_t lastBuyNumberUnit = 0;
    std::int32_t currentLevelBase = 0;
    std::int32_t numberRace = 0;
};

// What the scene driver asks of the online match; the relay client implements it.
class INetworkManager {
public:
    virtual ~INetworkManager() = default;
    virtual bool IsInRoom() const = 0;
    virtual void LeaveRoom() = 0;
    // Sends this side's base state to the other player.
    virtual void SendDataBase(const Data_Base& data) = 0;
    // Seconds left on the match clock.
    virtual float MatchTimeLeft() const = 0;
};

}  // namespace Tarnwick
