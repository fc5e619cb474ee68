#include "account/GameManager.h"

#include "platform/Log.h"

namespace Tarnwick {

GameManager::GameManager() : thisUser(std::make_shared<DB::DB_User>()) {}

void GameManager::Debug(const std::string& message) {
    if (!Oskan::Constants::debugerConstant) return;
    Oskan::Constants::SendDebug(message);
    Platform::Log::Info(message);
}

void GameManager::OnChangeRewardAds(bool value) {
    if (value == rewardAds) return;
    rewardAds = value;
    OnChangeRewardAds_Event.Raise(value);
}

void GameManager::OnStartGame() {
    searchGameTimer = 0;
    if (thisUser) thisUser->SpendSupply();
    if (isReadyUser && !demoUser) SaveUser(false);
    Oskan::Constants::SetMenuState(Oskan::MenuState::GameMenu, true);
    Debug("Запуск сцены");
}

void GameManager::SaveUser(bool /*logout*/) {
    Debug("Данные пользователя сохранены");
    if (thisUser && services) thisUser->SaveUserDB(*services, URL_DB, demoUser);
}

void GameManager::AddBattleCount(bool victory, bool addSupply) {
    if (thisUser) thisUser->AddBattleCount(victory, addSupply);
}

void GameManager::OnFindeTextMessage(TypeTextMessage typeMessage) {
    curTextMessage = typeMessage;
    OnFindeTextMessage_Event.Raise(typeMessage);
}

void GameManager::Update() {
    if (!isReadyUser || !thisUser) return;
    if (thisUser->premiumDays > 0) {
        rewardAds = true;
        return;
    }
    auto* driver = dynamic_cast<ISceneDriver*>(sceneManager.get());
    if (driver && rewardAds == driver->GetShowAds()) {
        rewardAds = !driver->GetShowAds();
        OnChangeRewardAds_Event.Raise(rewardAds);
    }
}

}  // namespace Tarnwick
