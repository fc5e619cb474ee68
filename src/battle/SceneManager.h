#pragma once
// The battle scene driver: prepares and applies the scene data of a battle,
// replaces the two base placeholders by fresh bases, binds them to profiles,
// sets up the computer opponent and the HUD, relays the local player's unit
// events, exchanges base state online, keeps the rewarded-video flag, and
// ends the battle with its rewards and the scene reset.
#include <array>
#include <string>
#include <vector>

#include "account/GameManager.h"
#include "battle/Data_SceneManager.h"
#include "battle/SceneLighting.h"
#include "catalogue/BattleTypes.h"
#include "platform/Ads.h"
#include "platform/Event.h"
#include "platform/Scene.h"
#include "platform/TransformRef.h"
#include "units/IBattleReferee.h"

namespace Tarnwick::System {
class System_Base;
class System_Cloud_Spawner;
}  // namespace Tarnwick::System
namespace Tarnwick::UI {
class UI_Manager;
}

namespace Tarnwick {

class SceneManager : public System::IBattleReferee, public ISceneDriver, public Platform::IAdsListener {
public:
    using KilledUnit = Platform::Event<const std::string&>;
    using BuyUnit = Platform::Event<const std::string&>;
    using ChangeShowAds = Platform::Event<bool>;

    static constexpr const char* kRewardedPlacement = "Rewarded_Android";

    SceneManager();
    ~SceneManager() override;

    // Editor values.
    std::vector<Platform::Ref<Platform::GameObject>> cameraObjects;
    std::vector<Platform::Vec3> cameraStartPos;
    std::vector<Platform::Quat> cameraStartRot;
    int playerNumber = 0;
    int enemyNumber = 1;
    const Platform::Prefab* baseObject = nullptr;
    std::vector<Platform::Ref<System::System_Base>> bases;
    int startGold = 300;
    float factorWin = 1.0f;
    float factorDef = 0.5f;
    float factorRewAds = 5.0f;
    std::vector<Platform::Color> colorsLight;
    std::vector<std::string> skyboxMaterials;
    Platform::Ref<Light> directionalLight;
    Platform::Ref<Light> directionLight;  // not used
    Platform::Ref<RenderSky> sky;
    Platform::Ref<System::System_Cloud_Spawner> cloudSpawner;
    Platform::Ref<SceneOptimizer> optimizersManager;
    Platform::Ref<GameManager> gameManager;
    Platform::Ref<SoftShadows> directionalShadow;
    // Configuration: the ads game identifier.
    std::string adsGameId = "local-ads";

    // Services; absent ones are skipped.
    Platform::IAdsService* ads = nullptr;
    INetworkManager* networkManager = nullptr;

    // Working state.
    Platform::Ref<UI::UI_Manager> uIManager;
    bool startGame = false;
    TypeGame typeGame = TypeGame::none;
    Data_SceneManager dataScene;
    Data_Base dataMineBase;
    Data_Base dataEnemyBase;
    Platform::TransformRef oldKilledUnit;

    KilledUnit OnKilledUnit_Event;
    BuyUnit OnBuyUnit_Event;
    ChangeShowAds OnChangeShowAds_Event;

    bool uHost() const { return uHost_; }
    int baseCount() const { return baseCount_; }
    bool showAds() const { return showAds_; }
    bool GetShowAds() const override { return showAds_; }
    const std::string& killUnit() const { return killUnit_; }
    const std::string& buyUnit() const { return buyUnit_; }

    void SetupData();
    void SetData(const Data_SceneManager& curSyncData);
    void StartGame();
    void TimeEndGame();
    void EndGame(bool isVictory);
    void ClearScene();
    void SendDataBase();
    void GetDataBase(const Data_Base& newDataBase);
    void SetKilledUnit(Platform::Transform* killedTransform, const std::string& nameClass) override;
    void SetBuyUnit(const std::string& nameClass);
    int RandomPlayerNumber();
    void SetShowAds(bool value);
    void SetupAds();
    void StartAds(const std::string& nameVideo);
    void ChangeGraphicsSetting(int value);

    // What the unit code asks of the scene driver.
    int GetPlayerNumber() const override { return playerNumber; }
    int GetEnemyNumber() const override { return enemyNumber; }
    System::IUnitOwner* GetBase(int index) const override;

    // Ads callbacks.
    void OnAdsReady(const std::string& placementId) override;
    void OnAdsDidStart(const std::string& placementId) override;
    void OnAdsDidError(const std::string& message) override;
    void OnAdsDidFinish(const std::string& placementId, Platform::ShowResult result) override;

    // The difficulty and bonus of the computer opponent for a player with
    // `battles` battles and `wins` wins; `sign` is the drawn −1..1 value.
    struct Difficulty {
        AIComplexity complexity;
        float bonus;
    };
    static Difficulty ComputerDifficulty(int battles, int wins, bool rewardAds, int sign);

    // Subscribe and unsubscribe forms of the events.
    Platform::Subscription SubscribeKilledUnit(KilledUnit::Handler h) { return OnKilledUnit_Event.Subscribe(std::move(h)); }
    Platform::Subscription SubscribeBuyUnit(BuyUnit::Handler h) { return OnBuyUnit_Event.Subscribe(std::move(h)); }
    Platform::Subscription SubscribeShowAds(ChangeShowAds::Handler h) { return OnChangeShowAds_Event.Subscribe(std::move(h)); }

protected:
    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    DB::DB_User* CurrentUser() const;
    std::shared_ptr<DB::DB_User> UserAt(int position) const;
    void SetCameraActive(int index, bool active);

    bool uHost_ = false;
    int baseCount_ = 0;
    bool showAds_ = true;
    bool firstEnableDone_ = false;
    std::string killUnit_;
    std::string buyUnit_;
    Platform::Subscription graphicsSubscription_;
    Platform::TimerId startTimer_ = 0;
};

}  // namespace Tarnwick
