/*
 * Runs a battle from the drawn scene settings to the return to the menu. SetupData makes the
 * host's draw; SetData applies a draw to light, sky and clouds and, when startGame is set,
 * schedules StartGame, which swaps the placeholders for fresh bases, ties them to profiles and
 * opens the HUD and camera. In online play SendDataBase and GetDataBase trade base state, both
 * relying on playerNumber and enemyNumber as indices into bases. TimeEndGame picks a loser, and
 * EndGame pays out experience before ClearScene resets the scene. Absent services, HUD or game
 * manager are tolerated by skipping their step.
 */
#include "battle/SceneManager.h"

#include <cmath>

#include "account/Constants.h"
#include "battle/System_Base.h"
#include "battle/System_Cloud_Spawner.h"
#include "battle/UI_Manager.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "units/System_Unit.h"

namespace Tarnwick {

using Platform::GameObject;
using System::System_Base;
using System::System_Unit;

namespace {

// Halts a unit and removes it a second later, as the scene reset does.
template <typename Unit>
void StopAndRemove(Unit& u) {
    // The test is made at compile time: a unit type with its own Stop is halted through it, while
    // one without has its path agent and itself disabled here. Since Unit is a template parameter,
    // the branch not taken need not compile.
    if constexpr (requires(Unit& x) { x.Stop(); }) {
        u.Stop();
    } else {
        if (auto* agent = u.navMeshAgent.get()) agent->SetEnabled(false);
        u.SetEnabled(false);
    }
    if constexpr (requires(Unit& x) { x.RemoveUnit(); }) {
        u.RemoveUnit();
    } else {
        u.scene().Destroy(&u.gameObject(), 1.0f);
    }
}

}  // namespace

SceneManager::SceneManager() {
    // An index of -1 means no known profile; UserAt answers it with the local player's own.
    dataScene.indexPlayerOne = -1;
    dataScene.indexPlayerTwo = -1;
}

SceneManager::~SceneManager() {
    // The ads service is a plain pointer that is not owned, so it must outlive this object.
    // Clearing the listener keeps the service from calling back into a destroyed driver.
    if (ads) ads->SetListener(nullptr);
}

void SceneManager::Awake() {
    cameraStartPos.clear();
    cameraStartRot.clear();
    // An empty camera slot still gets a default pose, so that one index means the same camera in
    // all three lists. StartGame puts the cameras back by that index.
    for (auto& c : cameraObjects) {
        cameraStartPos.push_back(c ? c->transform().position() : Platform::Vec3{});
        cameraStartRot.push_back(c ? c->transform().rotation() : Platform::Quat::identity());
    }
}

void SceneManager::OnEnable() {
    // The first enabling that counts is the game manager's, once it is linked.
    if (firstEnableDone_ || !gameManager) return;
    // The flag is set before the work below, so a later enabling can neither subscribe again nor
    // overwrite the ads flag.
    firstEnableDone_ = true;
    DB::DB_User* user = CurrentUser();
    // Ads are on for a player without premium days, and also while no profile is known.
    SetShowAds(!user || user->premiumDays == 0);
    if (user) {
        // The handler captures this, so the subscription is kept in a member and dropped in
        // OnDestroy. The event reports later changes; the value already stored in the profile has
        // to be applied by the direct call.
        graphicsSubscription_ = user->OnChasngeGraphicsEvent.Subscribe([this](int v) { ChangeGraphicsSetting(v); });
        ChangeGraphicsSetting(user->graphicsValue);
    }
}

void SceneManager::OnDestroy() {
    graphicsSubscription_.Reset();
    if (ads) ads->SetListener(nullptr);
}

void SceneManager::FixedUpdate() {
    // The HUD is searched for by its exact object name on each physics step until it is found,
    // after which the search stops. Code that runs earlier must expect a null uIManager.
    if (uIManager) return;
    if (GameObject* hud = scene().Find("GameMenu(Clone)")) uIManager = hud->GetComponent<UI::UI_Manager>();
}

DB::DB_User* SceneManager::CurrentUser() const {
    GameManager* gm = gameManager.get();
    return gm ? gm->thisUser.get() : nullptr;
}

std::shared_ptr<DB::DB_User> SceneManager::UserAt(int position) const {
    GameManager* gm = gameManager.get();
    if (!gm) return nullptr;
    // A negative position fails the test too, so -1 leads to the local profile. With two profiles
    // in the list, positions 0 and 1 are read from it and 2 falls through.
    if (position >= 0 && position < static_cast<int>(gm->users.size())) return gm->users[static_cast<std::size_t>(position)];
    // A list that does not hold the position yet: the local player plays with its own profile.
    return gm->thisUser;
}

void SceneManager::SetCameraActive(int index, bool active) {
    if (index < 0 || index >= static_cast<int>(cameraObjects.size())) return;
    if (GameObject* c = cameraObjects[static_cast<std::size_t>(index)].get()) c->SetActive(active);
}

void SceneManager::ChangeGraphicsSetting(int /*value*/) {
    // The value is ignored: phones lose the sun's shadows at any setting, other platforms keep
    // theirs, and nothing here turns the shadows back on.
    if (!Oskan::Constants::mobilePlatform) return;
    if (directionalLight) directionalLight->shadows = Light::Shadows::None;
    if (directionalShadow) directionalShadow->SetEnabled(false);
}

int SceneManager::RandomPlayerNumber() {
    // Both ends count, hence the minus one: two bases give 0 or 1. At least one base must be
    // present for the range to make sense.
    return scene().random.RangeInclusive(0, static_cast<int>(bases.size()) - 1);
}

void SceneManager::SetupData() {
    // Whoever makes the draw is the host. SetData and StartGame read this flag to tell which side
    // of the shared data is the local one, and EndGame clears it.
    uHost_ = true;
    dataScene = Data_SceneManager{};
    // The two skies are equally likely: 1 to 50 gives sky 1, 51 to 100 gives sky 0.
    dataScene.numberSkybox = scene().random.RangeInclusive(1, 100) <= 50 ? 1 : 0;
    dataScene.changeCloud = scene().random.RangeInclusive(0, 100);
    playerNumber = RandomPlayerNumber();
    // The host's seat travels with the data, because SetData copies it back into playerNumber in
    // an online battle.
    dataScene.numberPlayerHost = playerNumber;
}

void SceneManager::SetData(const Data_SceneManager& curSyncData) {
    GameManager::Debug("Получение данных");
    if (GameManager* gm = gameManager.get()) gm->OnStartGame();
    dataScene = curSyncData;
    if (typeGame == TypeGame::soloGame) {
        // A solo battle must not stay tied to a room joined earlier.
        if (networkManager && networkManager->IsInRoom()) networkManager->LeaveRoom();
        DB::DB_User* user = CurrentUser();
        dataScene.indexPlayerTwo = user ? DB::DB_User::ParseIndex(user->userIndex) : -1;
    } else if (typeGame == TypeGame::multyPlayer) {
        // Host and guest receive the same data but read different fields of it, so they end up in
        // their own seats.
        playerNumber = uHost_ ? dataScene.numberPlayerHost : dataScene.numberPlayerOther;
    }
    // This relies on there being two bases: seat 0 faces 1, and any other seat faces 0.
    enemyNumber = playerNumber == 0 ? 1 : 0;

    // Any value other than 1 counts as variant 0. Sky and light colour are each checked against
    // their own list, so a short list leaves the present value in place.
    const std::size_t variant = dataScene.numberSkybox == 1 ? 1u : 0u;
    if (sky && variant < skyboxMaterials.size()) sky->skybox = skyboxMaterials[variant];
    if (directionalLight) {
        if (variant < colorsLight.size()) directionalLight->color = colorsLight[variant];
        directionalLight->intensity = variant == 1 ? 0.5f : 1.0f;
    }
    DB::DB_User* user = CurrentUser();
    if (System::System_Cloud_Spawner* clouds = cloudSpawner.get()) {
        // The draw runs from 0 to 100, so 25 and above lets clouds through in 76 of 101 cases. A
        // graphics value above 3 is needed as well, and no known profile means no clouds.
        if (dataScene.changeCloud >= 25 && user && user->graphicsValue > 3) {
            clouds->SetEnabled(true);
            clouds->StartSpawner();
        } else {
            clouds->SetEnabled(false);
        }
    }
    if (startGame) {
        // Cancelling the pending timer first means that data arriving twice within 0.3 seconds
        // starts one battle, not two.
        scene().CancelInvoke(startTimer_);
        startTimer_ = scene().Invoke([this] { StartGame(); }, 0.3f, this);
    }
}

SceneManager::Difficulty SceneManager::ComputerDifficulty(int n, int w, bool r, int k) {
    // A drawn 0 counts as -1, so of the draws -1, 0 and 1 two weaken the opponent and one
    // strengthens it.
    const float s = k == 0 ? -1.0f : static_cast<float>(k);
    const float ratio = n > 0 ? static_cast<float>(w) / static_cast<float>(n) : 0.0f;
    // Fewer than three battles are too few to judge by, so a newcomer gets the easy opponent at 5
    // percent below normal strength, whatever the win ratio.
    if (n == 0 || n < 3) return {AIComplexity::easy, -0.05f};
    // With rewardAds set the opponent is one step easier. Ten battles with two wins give a ratio
    // of 0.2, so easy here but normal without the flag; five wins give normal here and hard
    // without it.
    if (r && ratio < 0.25f) return {AIComplexity::easy, -0.05f};
    if (r) return {AIComplexity::normal, s * 0.1f};
    if (ratio < 0.25f) return {AIComplexity::normal, -0.1f};
    // A strong player meets a hard opponent with a bonus of 0.15 when 1 was drawn, and -0.15
    // otherwise.
    return {AIComplexity::hard, s * 0.15f};
}

void SceneManager::StartGame() {
    // The battle needs two bases, a camera for each and the HUD.
    if (!baseObject || bases.size() != 2 || cameraObjects.size() < bases.size()) {
        Platform::Log::Error("SceneManager: a battle needs two base placeholders, a camera per base and a base template");
        return;
    }
    // Cameras return to the poses stored in Awake, so the view does not carry over from the
    // previous battle.
    for (std::size_t i = 0; i < cameraObjects.size(); ++i)
        if (GameObject* c = cameraObjects[i].get())
            if (i < cameraStartPos.size()) c->transform().SetPositionAndRotation(cameraStartPos[i], cameraStartRot[i]);
    if (GameManager* gm = gameManager.get())
        if (gm->cameraMenu) gm->cameraMenu->SetActive(false);

    baseCount_ = static_cast<int>(bases.size());
    for (std::size_t i = 0; i < bases.size(); ++i) {
        System_Base* old = bases[i].get();
        // An emptied slot is skipped here and stops the start at the check after the loop.
        if (!old) continue;
        Platform::Transform& place = old->transform();
        GameObject* made = scene().Instantiate(*baseObject, place.position(), place.rotation());
        made->name = old->gameObject().name;
        System_Base* fresh = made->GetComponent<System_Base>();
        if (!fresh) {
            scene().Destroy(made);
            continue;
        }
        fresh->sceneManager = this;
        // Team and terrain belong to the place on the map rather than to the template, so they are
        // copied before the old base is destroyed.
        if (System_Unit* from = old->thisBase.get())
            if (System_Unit* to = fresh->thisBase.get()) {
                to->numberTeam = from->numberTeam;
                to->baseTerrain = from->baseTerrain;
                to->curRaceTerrain = from->curRaceTerrain;
            }
        scene().Destroy(&old->gameObject());
        bases[i] = fresh;
    }
    System_Base* b0 = bases[0].get();
    System_Base* b1 = bases[1].get();
    if (!b0 || !b1 || !b0->thisBase || !b1->thisBase) return;
    // The two bases are linked to each other only after both replacements exist, since links made
    // inside the loop could point at a base about to be destroyed. SpawnUnit and UpgradeBase later
    // take their facing from globalTarget.
    b0->enemyBase = b1->thisBase;
    b1->enemyBase = b0->thisBase;
    b0->thisBase->globalTarget = &b1->transform();
    b1->thisBase->globalTarget = &b0->transform();

    GameManager* gm = gameManager.get();
    DB::DB_User* user = CurrentUser();
    UI::UI_Manager* hud = uIManager.get();
    for (int i = 0; i < baseCount_; ++i) {
        System_Base* base = bases[static_cast<std::size_t>(i)].get();
        base->AddGold(static_cast<float>(startGold), true);
        base->thisBase->randonRace = false;
        base->ActiveBase(true);
        // The computer is switched off for both bases first; a solo battle turns it on again for
        // the seat that is not the player's.
        base->aI = false;
        base->totalExperienceBase = 0;
        base->totalExperienceUnits.fill(0);
        if (i == playerNumber) {
            if (hud) hud->SetupBase(base);
        } else if (typeGame == TypeGame::soloGame) {
            base->aI = true;
            base->thisBase->randonRace = true;
            const int k = scene().random.RangeInclusive(-1, 1);
            Difficulty d = ComputerDifficulty(user ? user->battleCount : 0, user ? user->battleCountWin : 0,
                                              gm && gm->rewardAds, k);
            // Complexity has to be set before SetupBase runs in the loop below, because that call
            // picks the buying behaviour by it.
            base->aIComplexity = d.complexity;
            base->bonusAI = d.bonus;
        }
    }

    int one = dataScene.indexPlayerOne, two = dataScene.indexPlayerTwo;
    if (typeGame == TypeGame::soloGame) {
        // In a solo battle both bases use the local player's profile.
        one = two = user ? DB::DB_User::ParseIndex(user->userIndex) : -1;
    } else if (!uHost_) {
        // The first index is the host's profile. With indices 3 and 7 the host keeps one as 3 for
        // its own base; a guest swaps, so its own base gets 7 and the host's base gets 3.
        std::swap(one, two);
    }
    const int ownIndex = uHost_ ? dataScene.numberPlayerHost : dataScene.numberPlayerOther;
    for (int i = 0; i < baseCount_; ++i) {
        System_Base* base = bases[static_cast<std::size_t>(i)].get();
        // The order matters: SetupUser sets the race and the level record that SetupBase reads,
        // and base and building are enabled once both are filled.
        base->SetupUser(UserAt(i == ownIndex ? one : two));
        base->SetupBase();
        base->SetEnabled(true);
        base->thisBase->SetEnabled(true);
    }

    if (hud) {
        // The HUD gets its driver before it is enabled and started.
        hud->sceneManager = this;
        hud->SetEnabled(true);
        hud->StartManager();
    }
    if (playerNumber >= 0 && playerNumber < static_cast<int>(cameraObjects.size())) {
        SetCameraActive(playerNumber, true);
        // The optimizer must follow the camera now in use, or it would judge visibility from the
        // menu camera.
        if (optimizersManager) optimizersManager->targetCamera = cameraObjects[static_cast<std::size_t>(playerNumber)];
    }
}

void SceneManager::TimeEndGame() {
    System_Base* loser = nullptr;
    float least = 1e11f;
    // The base with the least total experience loses. The comparison is strict, so on a tie the
    // lower index loses: 100 against 100 takes base 0.
    for (auto& b : bases)
        if (System_Base* base = b.get(); base && base->totalExperienceBase < least) {
            least = base->totalExperienceBase;
            loser = base;
        }
    // The loser is brought down through its health instead of calling EndGame from here.
    if (loser && loser->thisBase) loser->thisBase->SetHealth(-1);
}

void SceneManager::EndGame(bool isVictory) {
    GameManager::Debug("Конец игры");
    uHost_ = false;
    GameManager* gm = gameManager.get();
    System_Base* local = playerNumber >= 0 && playerNumber < static_cast<int>(bases.size())
                             ? bases[static_cast<std::size_t>(playerNumber)].get()
                             : nullptr;
    DB::DB_User* user = CurrentUser();
    const bool rewardAds = gm && gm->rewardAds;
    if (local) {
        // With the default factors a win pays 1.0 and a defeat 0.5 of the experience, multiplied
        // by 5 for rewardAds. A defeat with 101 experience pays floor(50.5) = 50, or floor(252.5)
        // = 252 with the reward.
        float x = isVictory ? factorWin : factorDef;
        if (rewardAds) x *= factorRewAds;
        const int race = local->thisBase ? local->thisBase->numberUnitRace : 0;
        DB::DB_User_LevelUnit_Race* record = user ? user->GetLevelRace(race) : nullptr;
        const int expBase = static_cast<int>(std::floor(x * local->totalExperienceBase));
        // Without a race record nothing is stored, yet the amounts are still worked out for the
        // HUD.
        if (record) record->baseLevel.AddExperienceUnit(expBase, false);
        std::vector<int> expUnit(local->totalExperienceUnits.size());
        for (std::size_t t = 0; t < expUnit.size(); ++t) {
            expUnit[t] = static_cast<int>(std::floor(x * local->totalExperienceUnits[t]));
            if (record)
                if (auto* entry = record->GetLevelCurrentUnit(static_cast<int>(t))) entry->AddExperienceUnit(expUnit[t], true);
        }
        if (UI::UI_Manager* hud = uIManager.get()) hud->VisibledReward(expBase, expUnit, rewardAds);
    }
    // Orders end with the battle, and the HUD keeps the final values rather than the reset's.
    if (UI::UI_Manager* hud = uIManager.get()) hud->SetupBase(nullptr);
    // The room is left before typeGame is reset, as this test depends on it.
    if (typeGame == TypeGame::multyPlayer && networkManager && networkManager->IsInRoom()) networkManager->LeaveRoom();
    typeGame = TypeGame::none;
    startGame = false;
    ClearScene();
}

void SceneManager::ClearScene() {
    SetShowAds(true);
    // Both battle cameras go off before the menu camera comes on, and the optimizer is moved along
    // with it.
    SetCameraActive(0, false);
    SetCameraActive(1, false);
    if (GameManager* gm = gameManager.get())
        if (gm->cameraMenu) {
            gm->cameraMenu->SetActive(true);
            if (optimizersManager) optimizersManager->targetCamera = gm->cameraMenu;
        }
    for (auto& b : bases) {
        System_Base* base = b.get();
        if (!base) continue;
        base->aI = false;
        if (base->thisBase) base->thisBase->SetHealth(500);
        // Zero is the idle mark of the building timer, so a running upgrade is dropped. Waiting
        // unit orders are cancelled next, which also refunds them.
        base->timerQueuePurchaseBase = 0;
        base->CancelQueueUnits();
        base->ActiveBase(false);
        base->SetEnabled(false);
        // A blank profile replaces the player's, so the idle base no longer holds on to it.
        base->thisUser = std::make_shared<DB::DB_User>();
    }
    for (auto& b : bases)
        if (System_Base* base = b.get())
            for (auto& u : base->unitGroup)
                if (System_Unit* unit = u.get()) StopAndRemove(*unit);
    for (std::size_t i = 0; i < bases.size() && i < 2; ++i)
        if (System_Base* base = bases[i].get()) base->SetEnabled(true);
}

void SceneManager::SendDataBase() {
    if (playerNumber < 0 || playerNumber >= static_cast<int>(bases.size())) return;
    if (enemyNumber < 0 || enemyNumber >= static_cast<int>(bases.size())) return;
    System_Base* mine = bases[static_cast<std::size_t>(playerNumber)].get();
    System_Base* other = bases[static_cast<std::size_t>(enemyNumber)].get();
    if (!mine || !other || !mine->thisUser || mine->thisUser->userIdXsolla.empty()) return;
    // Each side reports the health of the opponent's base as it sees it, not that of its own. The
    // other three fields describe the sender's base.
    dataMineBase.health = other->thisBase ? other->thisBase->health : 0;
    dataMineBase.lastBuyNumberUnit = mine->lastBuyNumberUnit();
    dataMineBase.currentLevelBase = mine->realLvl();
    dataMineBase.numberRace = mine->thisBase ? mine->thisBase->numberUnitRace : 0;
    if (networkManager) networkManager->SendDataBase(dataMineBase);
}

void SceneManager::GetDataBase(const Data_Base& newDataBase) {
    dataEnemyBase = newDataBase;
    if (playerNumber < 0 || playerNumber >= static_cast<int>(bases.size())) return;
    if (enemyNumber < 0 || enemyNumber >= static_cast<int>(bases.size())) return;
    System_Base* mine = bases[static_cast<std::size_t>(playerNumber)].get();
    System_Base* other = bases[static_cast<std::size_t>(enemyNumber)].get();
    if (!mine || !other) return;
    // The incoming health is that of the receiver's own base, matching what SendDataBase puts in;
    // race and level below belong to the sender and go to the other base.
    if (mine->thisBase) mine->thisBase->SetHealth(newDataBase.health);
    if (System_Unit* building = other->thisBase.get()) {
        // A changed race needs a new building model even at the same level, so the base is rebuilt
        // at its present level. The race pointer is cleared first, so an unknown race number
        // cannot leave the old race in use.
        if (newDataBase.numberRace != building->numberUnitRace) {
            building->numberUnitRace = newDataBase.numberRace;
            other->unitRace = nullptr;
            if (newDataBase.numberRace >= 0 && newDataBase.numberRace < static_cast<int>(building->unitRaces.size()))
                other->unitRace = building->unitRaces[static_cast<std::size_t>(newDataBase.numberRace)];
            other->UpgradeBase(other->realLvl());
        }
    }
    // Level 0 means the sender has no building yet and is ignored. The comparison avoids a rebuild
    // on each message, which matters because UpgradeBase adds health and armor every time it
    // succeeds.
    if (newDataBase.currentLevelBase != 0 && newDataBase.currentLevelBase != other->realLvl())
        other->UpgradeBase(newDataBase.currentLevelBase);
}

void SceneManager::SetKilledUnit(Platform::Transform* killedTransform, const std::string& nameClass) {
    // Repeated reports of the same death are dropped, so listeners count it once. Testing the
    // stored reference first keeps an empty one from matching a null transform.
    if (oldKilledUnit && oldKilledUnit.get() == killedTransform) return;
    killUnit_ = nameClass;
    oldKilledUnit = killedTransform;
    OnKilledUnit_Event.Raise(nameClass);
}

System::IUnitOwner* SceneManager::GetBase(int index) const {
    return index >= 0 && index < static_cast<int>(bases.size()) ? bases[static_cast<std::size_t>(index)].get() : nullptr;
}

void SceneManager::SetBuyUnit(const std::string& nameClass) {
    buyUnit_ = nameClass;
    OnBuyUnit_Event.Raise(nameClass);
}

void SceneManager::SetShowAds(bool value) {
    showAds_ = value;
    // The event is raised even when the value is unchanged. An open main menu is then entered
    // again so that it is redrawn with the new flag.
    OnChangeShowAds_Event.Raise(value);
    if (Oskan::Constants::menuState == Oskan::MenuState::Main)
        if (GameManager* gm = gameManager.get()) gm->ChangeMenu(Oskan::MenuState::Main);
}

void SceneManager::SetupAds() {
    if (!ads) return;
    // The listener is set before initialization, so that no early callback is lost.
    ads->SetListener(this);
    ads->Initialize(adsGameId, false);
}

void SceneManager::StartAds(const std::string& nameVideo) {
    if (ads) ads->Show(nameVideo);
}

void SceneManager::OnAdsReady(const std::string& /*placementId*/) {}
void SceneManager::OnAdsDidStart(const std::string& /*placementId*/) {}
void SceneManager::OnAdsDidError(const std::string& message) { Platform::Log::Error(message); }

void SceneManager::OnAdsDidFinish(const std::string& placementId, Platform::ShowResult result) {
    // The flag drops only for the rewarded placement watched to its end; a skipped or failed video
    // leaves it as it was.
    if (placementId == kRewardedPlacement && result == Platform::ShowResult::Finished) SetShowAds(false);
}

}  // namespace Tarnwick
