/*
 * Answers the game manager's profile requests from in-memory maps and moves it through sign-in,
 * kills and sign-out by stepping the scene. A write changes the maps at once, but its callback is
 * posted to the queue the scene was given, so a caller hears the answer only after frames have
 * run. The usual order is to build a rig, fill it with Store, then call SignIn. Account state
 * lives in Constants, outside the rig, so it is reset both when a rig is built and when it is
 * destroyed.
 */
#include "ProgressionRig.h"

#include "account/Constants.h"
#include "platform/GameObject.h"

namespace ProgressionTest {

using namespace Tarnwick;
using Oskan::Constants;

std::string MemoryStore::Key(std::string url) {
    if (url.rfind(kBase, 0) == 0) url.erase(0, std::string(kBase).size());
    if (auto pos = url.find("/.json"); pos != std::string::npos && url.rfind("GameSettings", 0) != 0)
        url.replace(pos, 6, ".json");
    return url;
}

nlohmann::json MemoryStore::Record(const std::string& path) const {
    auto it = records_.find(Key(path));
    return it == records_.end() ? nlohmann::json() : it->second;
}

int MemoryStore::Puts(const std::string& path) const {
    auto it = puts_.find(Key(path));
    return it == puts_.end() ? 0 : it->second;
}

void MemoryStore::GetRecord(const std::string& url, std::function<void(const nlohmann::json&)> done,
                            std::function<void()> failed) {
    // The record is copied when the request is made, so a write that lands before the queue runs
    // does not change this answer. A path with no record yields null, which takes the failed
    // branch.
    nlohmann::json record = Record(url);
    queue_.Post([record = std::move(record), done = std::move(done), failed = std::move(failed)] {
        if (record.is_object()) done(record);
        else if (failed) failed();
    });
}

void MemoryStore::Write(const std::string& url, const std::string& body, bool create, std::function<void(bool)> done) {
    auto parsed = DB::ParseRecordText(body);
    // Decided before the map is touched, or a create would find the record it had just added.
    // Refused writes leave both the record and its count unchanged.
    const bool ok = parsed && parsed->is_object() && !(create && records_.count(Key(url)));
    if (ok) {
        records_[Key(url)] = *parsed;
        ++puts_[Key(url)];
    }
    queue_.Post([ok, done = std::move(done)] {
        if (done) done(ok);
    });
}

void MemoryStore::PutRecord(const std::string& url, std::string body, std::function<void(bool)> done) {
    Write(url, body, false, std::move(done));
}

void MemoryStore::CreateRecord(const std::string& url, std::string body, std::function<void(bool)> done) {
    Write(url, body, true, std::move(done));
}

Question MakeQuestion(const std::string& index, TypeQuestion type, TypeActionQuestion action, const std::string& target,
                      int required, int chance, int score) {
    Question q;
    q.indexQuestion = index;
    q.nameQuestion = "Quest " + index;
    q.descriptionQuestion = {"Do " + index, "Сделайте " + index};
    q.chanceQuestion = chance;
    q.typeQuestion = type;
    q.typeActionQuestion = action;
    q.targetNameQuestion = target;
    // x is the progress made and y the amount required.
    q.progressQuestion = {0, required};
    q.scoreRewardQuestion = score;
    return q;
}

nlohmann::json ProfileRecord(int userIndex, const std::string& accountId, const std::vector<Slot>& slots) {
    DB::DB_User user;
    user.userName = "Player " + std::to_string(userIndex);
    user.userIndex = std::to_string(userIndex);
    user.userIdXsolla = accountId;
    user.foodCount = DB::DB_User::kDailySupply;
    user.graphicsValue = 4;
    user.volumeGameValue = 1.0f;
    user.cameraSensitivity = {0.5f, 0.5f};
    user.cameraScroll = 0.5f;
    if (!slots.empty()) {
        user.SetNewQuestionArrow();
        // The array's size is the limit, so slots beyond it are dropped.
        for (std::size_t i = 0; i < slots.size() && i < user.questions.size(); ++i)
            user.questions[i].SetQuestion(slots[i].index, {slots[i].x, slots[i].y});
    }
    return nlohmann::json::parse(user.Dump());
}

QuestsData QuestCatalogue(Vector3Int limits, std::vector<Question> questions, int levels, int cost) {
    QuestsData data;
    data.questionsCount = limits;
    data.questions = std::move(questions);
    data.battlepass.battlepassLevelCount = levels;
    data.battlepass.battlepassScoreLevel = {cost, 0};
    return data;
}

// Members initialise in header order: data is filled before quests is built from it, and queue
// exists before store binds to it.
Rig::Rig(QuestsData designed, std::uint32_t seed, Scriptables_User_Items itemCatalogue,
         const std::function<void(GameManager&)>& configure)
    : data(std::move(designed)), quests(data), items(std::move(itemCatalogue)), scene("Main", seed) {
    Constants::ResetValues();
    scene.SetMainThreadQueue(&queue);
    countSubscription_ = quests.OnChangeQuestionsCount_Event.Subscribe([this](Vector3Int) { ++countEvents; });

    Platform::GameObject* driverObject = scene.CreateGameObject("SceneManager");
    driver = driverObject->AddComponent<SceneManager>();
    driver->SetEnabled(false);

    Platform::GameObject* gmObject = scene.CreateGameObject("GameManager");
    // Kept inactive until its fields and the settings record are in place, since activation is
    // what wakes the manager.
    gmObject->SetActive(false);
    gm = gmObject->AddComponent<GameManager>();
    gm->URL_DB = MemoryStore::kBase;
    gm->versionGame = "1.0-test";
    gm->services = &store;
    gm->sceneManager = driver;
    gm->questions = &quests;
    gm->items = &items;
    gm->isConnected = true;
    driver->gameManager = gm;
    if (configure) configure(*gm);
    // Writes a settings record with a userCount of 0. The manager is still inactive, so this call
    // does not trigger a re-read.
    Store({});
    gmObject->SetActive(true);

    // The menu frame's part: the account service's save request saves.
    saveSubscription_ = Constants::OnSaveDataUser_Event.Subscribe([this](bool save, bool exit) {
        // An event of (true, false) calls SaveUser(true), and (true, true) calls SaveUser(false).
        if (save) gm->SaveUser(!exit);
    });
}

Rig::~Rig() {
    // This event belongs to Constants and outlives the rig, so the handler holding `this` is
    // removed before the reset.
    saveSubscription_.Reset();
    Constants::ResetValues();
}

void Rig::Store(const std::vector<nlohmann::json>& profiles) {
    // Records from an earlier, longer list stay in the store; only userCount shrinks.
    for (std::size_t i = 0; i < profiles.size(); ++i)
        store.SetRecord("Users/" + std::to_string(i) + ".json", profiles[i]);
    store.SetRecord("GameSettings/.json", {{"versionGame", "1.0-test"},
                                           {"userCount", static_cast<int>(profiles.size())},
                                           {"isGetAllUsers", false},
                                           {"itemsRewardBattlepass", nlohmann::json::array()}});
    // The list is read again, as after a registration.
    if (gm && gm->isActiveAndEnabled()) gm->ReInstallationDB();
}

bool Rig::SignIn(const std::string& accountId) {
    Constants::SetUserXsollaId(accountId);
    // Stops at the first ready frame and gives up after 500. The account comparison then rejects a
    // ready profile that belongs to someone else.
    for (int frame = 0; frame < 500 && !gm->isReadyUser; ++frame) scene.Step();
    return gm->isReadyUser && gm->thisUser->userIdXsolla == accountId;
}

void Rig::SignOut() {
    Constants::SaveData(true, false);
    scene.RunSeconds(1.2);
}

void Rig::Kill(const std::string& nameClass) {
    Platform::GameObject* victim = scene.CreateGameObject("Victim");
    driver->SetKilledUnit(&victim->transform(), nameClass);
}

// Held goes by progress and Free by index, so the two need not add up to the slot count: a slot
// with an index but progress {0, 0} appears in neither.
std::vector<Slot> Rig::Held() const {
    std::vector<Slot> held;
    for (const auto& s : gm->thisUser->questions)
        if (!(s.progressQuestion == DB::Vector2Int{}))
            held.push_back({s.indexQuestion, s.progressQuestion.x, s.progressQuestion.y});
    return held;
}

int Rig::Free() const {
    int n = 0;
    for (const auto& s : gm->thisUser->questions) n += s.indexQuestion.empty() ? 1 : 0;
    return n;
}

int Rig::SlotProgress(const std::string& index) const {
    for (const auto& s : gm->thisUser->questions)
        if (s.indexQuestion == index) return s.progressQuestion.x;
    return -1;
}

}  // namespace ProgressionTest
