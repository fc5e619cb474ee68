#pragma once
// A signed-in player in a headless scene, as the game assembles one: the game
// manager with the quest and item catalogues, the battle scene driver whose
// kill and buy events the quests count, and a profile store held in memory
// whose answers arrive on the next frame, as the HTTP store's do.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/GameManager.h"
#include "battle/SceneManager.h"
#include "platform/MainThreadQueue.h"
#include "platform/Scene.h"
#include "progression/Scriptables_Questions.h"
#include "progression/Scriptables_User_Items.h"

namespace ProgressionTest {

namespace T = Tarnwick;

// Records by path ("Users/0/.json" and "Users/0.json" are one record).
class MemoryStore final : public T::DB::IProfileServices {
public:
    static constexpr const char* kBase = "mem://store/";

    explicit MemoryStore(T::Platform::MainThreadQueue& queue) : queue_(queue) {}

    void SetRecord(const std::string& path, nlohmann::json record) { records_[Key(path)] = std::move(record); }
    nlohmann::json Record(const std::string& path) const;
    // Writes of the record at `path` so far.
    int Puts(const std::string& path) const;

    void GetRecord(const std::string& url, std::function<void(const nlohmann::json&)> done,
                   std::function<void()> failed = {}) override;
    void PutRecord(const std::string& url, std::string body, std::function<void(bool)> done = {}) override;
    void CreateRecord(const std::string& url, std::string body, std::function<void(bool)> done = {}) override;
    // No network time: the daily refresh is skipped, so supply and premium days stay as stored.
    T::Platform::DateTime NetworkTime() override { return {}; }
    T::Platform::DateTime LocalTime() override { return {2026, 3, 1}; }
    void SetQualityLevel(int) override {}
    void SetMasterVolume(float) override {}

private:
    static std::string Key(std::string url);
    void Write(const std::string& url, const std::string& body, bool create, std::function<void(bool)> done);
    T::Platform::MainThreadQueue& queue_;
    std::map<std::string, nlohmann::json> records_;
    std::map<std::string, int> puts_;
};

// A quest of the test catalogues.
T::Question MakeQuestion(const std::string& index, T::TypeQuestion type, T::TypeActionQuestion action,
                         const std::string& target, int required, int chance = 100, int score = 10);

// A stored profile as registration writes it, with slots {index, x, y} when given.
struct Slot {
    std::string index;
    int x = 0, y = 0;
};
nlohmann::json ProfileRecord(int userIndex, const std::string& accountId, const std::vector<Slot>& slots = {});

class Rig {
public:
    // `configure` sets more of the game manager's fields before it wakes.
    explicit Rig(T::QuestsData data, std::uint32_t seed = 1, T::Scriptables_User_Items items = {},
                 const std::function<void(T::GameManager&)>& configure = {});
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Stores the profiles at indices 0, 1, ... and the settings record counting them.
    void Store(const std::vector<nlohmann::json>& profiles);
    // The account service's report of a signed-in account, then frames until the profile is ready.
    bool SignIn(const std::string& accountId);
    // The menu frame's save with log-out, then frames until the placeholder is current.
    void SignOut();
    void Frames(int n) { scene.RunFrames(n); }
    void Seconds(double s) { scene.RunSeconds(s); }

    // A unit of the local player killed a unit of this class (a new victim each call).
    void Kill(const std::string& nameClass);
    void Buy(const std::string& nameClass) { driver->SetBuyUnit(nameClass); }

    T::DB::DB_User& user() const { return *gm->thisUser; }
    // Slots that hold a quest, in slot order.
    std::vector<Slot> Held() const;
    int Free() const;
    // Progress of the slot holding `index`; -1 when none does.
    int SlotProgress(const std::string& index) const;
    // The held-count events raised so far (one per draw that holds anything).
    int countEvents = 0;

    T::QuestsData data;
    T::Platform::MainThreadQueue queue;
    MemoryStore store{queue};
    T::Scriptables_Questions quests;
    T::Scriptables_User_Items items;
    T::Platform::Scene scene;
    T::SceneManager* driver = nullptr;
    T::GameManager* gm = nullptr;

private:
    T::Platform::Subscription countSubscription_;
    T::Platform::Subscription saveSubscription_;
};

// Three limits and the catalogue, with a battle pass of `levels` levels at `cost` points.
T::QuestsData QuestCatalogue(T::Vector3Int limits, std::vector<T::Question> questions, int levels = 10, int cost = 100);

}  // namespace ProgressionTest
