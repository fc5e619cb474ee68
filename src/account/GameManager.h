#pragma once
// The game manager: the one component that turns a signed-in account into a
// ready player and where battles are started and profiles saved.
//
// This holds the part that the battle scene driver uses: the current profile
// and the user list, the ad-reward flag and its derivation from the scene
// driver's ad flag, the start-of-battle step (one supply spent, profile saved,
// game menu), battle counting, the menu camera and the message request. The
// store loading, sign-in, registration, search and log-out flows build on it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/Constants.h"
#include "account/DB_User.h"
#include "account/ProfileServices.h"
#include "account/Text_Message.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace Tarnwick {

// What the game manager reads of the battle scene driver.
class ISceneDriver {
public:
    virtual ~ISceneDriver() = default;
    virtual bool GetShowAds() const = 0;
};

class GameManager : public Platform::Component {
public:
    using ChangeRewardAds = Platform::Event<bool>;

    GameManager();

    std::string versionGame;
    std::string URL_DB;
    bool isReadyUser = false;
    // The battle scene driver (an ISceneDriver); disabled until the user is ready.
    Platform::Ref<Platform::Component> sceneManager;
    Platform::Ref<Platform::GameObject> cameraMenu;
    std::vector<std::shared_ptr<DB::DB_User>> users;
    std::shared_ptr<DB::DB_User> thisUser;
    bool demoUser = false;
    bool rewardAds = false;
    ChangeRewardAds OnChangeRewardAds_Event;
    std::int32_t searchGameTimer = 0;
    // The store; without one nothing is written.
    DB::IProfileServices* services = nullptr;
    // Raised with the message the game wants shown; the text library answers it.
    Platform::Event<TypeTextMessage> OnFindeTextMessage_Event;
    TypeTextMessage curTextMessage = TypeTextMessage::none;

    bool GetIsReadyUser() const { return isReadyUser; }
    bool GetRewardAds() const { return rewardAds; }
    bool GetDemoUser() const { return demoUser; }

    // Stores and raises only when the value differs.
    void OnChangeRewardAds(bool value);
    // Start of a battle: one supply spent, the profile saved, the game menu.
    void OnStartGame();
    // Writes the current profile (demo profiles are wiped first).
    void SaveUser(bool logout);
    void AddBattleCount(bool victory, bool addSupply);
    void ChangeMenu(Oskan::MenuState menu) { Oskan::Constants::SetMenuState(menu, true); }
    void OnFindeTextMessage(TypeTextMessage typeMessage);

    // Sends a progress message to the debug channel and the log, when debugging.
    static void Debug(const std::string& message);

protected:
    // The ad-reward flag follows the scene driver's ad flag once the user is ready.
    void Update() override;
};

}  // namespace Tarnwick
