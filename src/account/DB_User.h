#pragma once
// The stored player profile and its nested records. Stored members are
// declared in the order they are written; everything else is runtime state.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "account/GetterUserItem.h"
#include "account/ProfileServices.h"
#include "platform/Event.h"
#include "platform/Math.h"

namespace Tarnwick::DB {

namespace Json {
// What reading a stored record did about values it could not take as they
// stand: one "member: problem; what was done" line each.
using RecordNotes = std::vector<std::string>;
class RecordReader;
}  // namespace Json

using Vector2 = Platform::Vec2;
using Vector3 = Platform::Vec3;

struct Vector2Int {
    std::int32_t x = 0, y = 0;
    constexpr bool operator==(const Vector2Int&) const = default;
};

// An event that belongs to one record object: a copy of the record starts
// without listeners, and assigning values to a record keeps its own.
template <typename... Args>
class RecordEvent : public Platform::Event<Args...> {
public:
    RecordEvent() = default;
    RecordEvent(const RecordEvent&) : Platform::Event<Args...>() {}
    RecordEvent& operator=(const RecordEvent&) { return *this; }
};

class DB_User_Statistic_Race {
public:
    std::int32_t countWin = 0;
    std::int32_t countDef = 0;

    std::array<std::int32_t, 2> GetCountBattle() const { return {countWin, countDef}; }
};

class DB_User_LevelUnit_Type {
public:
    static constexpr int kLevels = 10;
    static constexpr std::array<std::int32_t, kLevels> kExperienceRequiredUnit = {
        250, 500, 1000, 2500, 5000, 10000, 15000, 25000, 50000, 75000};
    static constexpr std::array<std::int32_t, kLevels> kExperienceRequiredBase = {
        1000, 1500, 3000, 5000, 10000, 20000, 50000, 100000, 175000, 300000};

    std::int32_t currentLevel = 0;
    RecordEvent<std::int32_t> LevelEvent;
    std::int32_t currentExperience = 0;
    std::int32_t exploredAbilityCount = 0;
    std::array<std::int32_t, kLevels> numbersAbility{};
    std::array<std::int32_t, kLevels> experienceRequiredUnit = kExperienceRequiredUnit;
    std::array<std::int32_t, kLevels> experienceRequiredBase = kExperienceRequiredBase;
    bool accessAbility = false;
    RecordEvent<bool> AccessAbilityEvent;

    void AddExperienceUnit(std::int32_t experience, bool isUnit);
    void AddNewAbility(std::int32_t newNumberAbility);
    void OnAccessAbility();

    std::int32_t GetExperience() const { return currentExperience; }
    const std::array<std::int32_t, kLevels>& GetNumbersAbility() const { return numbersAbility; }
    std::int32_t GetNumberAbility(std::int32_t curNumberAbility) const;
    std::int32_t GetRequiredToNextLevelelUnit(std::int32_t indexLevel) const;
    std::int32_t GetRequiredToNextLevelelBase(std::int32_t indexLevel) const;
    std::int32_t GetCurrentLevel() const { return currentLevel; }
    std::int32_t GetExploredAbilityCount() const { return exploredAbilityCount; }
    bool GetAccessAbility() const { return accessAbility; }
};

class DB_User_LevelUnit_Race {
public:
    static constexpr int kUnitTypes = 5;

    DB_User_LevelUnit_Type baseLevel;
    std::array<DB_User_LevelUnit_Type, kUnitTypes> unitsLevel;

    DB_User_LevelUnit_Type& GetBaseLevel() { return baseLevel; }
    std::array<DB_User_LevelUnit_Type, kUnitTypes>& GetLevelUnits() { return unitsLevel; }
    // Null for a number outside the race's unit types.
    DB_User_LevelUnit_Type* GetLevelCurrentUnit(std::int32_t numberType);
};

class DB_User_Question {
public:
    std::string indexQuestion;
    Vector2Int progressQuestion;

    const std::string& GetIndexQuestion() const { return indexQuestion; }
    Vector2Int GetProgressQuestion() const { return progressQuestion; }
    void SetProgressQuestion(std::int32_t count) { progressQuestion.x = count; }
    void SetQuestion(const std::string& newIndexQuestion, Vector2Int newProgressQuestion) {
        indexQuestion = newIndexQuestion;
        progressQuestion = newProgressQuestion;
    }
    void ClearQuestion() {
        indexQuestion.clear();
        progressQuestion = {};
    }
};

class DB_User {
public:
    static constexpr int kRaces = 4;
    static constexpr int kQuestionSlots = 18;
    static constexpr std::int32_t kDailySupply = 5;

    // Stored, in this order.
    std::string userName;
    std::string userIndex;
    std::string userIdXsolla;
    Vector3 lastDateActive;
    std::int32_t foodCount = 0;
    std::int32_t foodReservedCount = 0;
    std::int32_t battleCount = 0;
    std::int32_t battleCountWin = 0;
    std::int32_t battleCountDef = 0;
    std::int32_t lastSelectRace = 0;
    std::array<DB_User_Statistic_Race, kRaces> statisticRaces;
    std::array<DB_User_LevelUnit_Race, kRaces> levelRaces;
    std::vector<DB_User_Question> questions;  // empty: no list
    std::int32_t scoreBattlePass = 0;
    std::int32_t levelBattlePass = 0;
    std::int32_t itemsCount = 0;
    std::int32_t premiumDays = 0;
    std::int32_t graphicsValue = 0;
    float volumeGameValue = 0.0f;
    std::int32_t language = 0;
    Vector2 cameraSensitivity;
    float cameraScroll = 0.0f;
    bool mobilePlatform = false;

    // Runtime only.
    std::int32_t intIndex = -1;
    Platform::Event<std::int32_t> SelectRaceEvent;
    Platform::Event<const std::vector<DB_User_Question>&> OnSetupQuestion_Event;
    Platform::Event<std::int32_t> OnChasngeGraphicsEvent;
    Platform::Event<Vector2> OnChangeCameraSensitivityEvent;
    Platform::Event<float> OnChangeCameraScrollEvent;

    DB_User() = default;
    DB_User(const DB_User&) = delete;
    DB_User& operator=(const DB_User&) = delete;

    // Counts stay far enough below the 32-bit limit that sums and increments never overflow.
    static constexpr std::int32_t kMaxCount = 1000000000;
    static constexpr int kMaxGraphicsValue = 5;

    // --- JSON form ---
    nlohmann::ordered_json ToJson() const;
    std::string Dump() const;
    // Reads the members present in `j`; false (and nothing read) unless `j` is
    // an object. Values of the wrong type are refused and values out of range
    // clamped (see Json::RecordReader); with `notes` null each is logged as a warning.
    bool ReadJson(const nlohmann::json& j, Json::RecordNotes* notes = nullptr);
    // A new profile from a stored record; null for anything but a JSON object
    // (and for text that is malformed, too deep or too large).
    static std::shared_ptr<DB_User> FromJson(const nlohmann::json& j, Json::RecordNotes* notes = nullptr);
    static std::shared_ptr<DB_User> Parse(std::string_view text, Json::RecordNotes* notes = nullptr);

    // The decimal index, or -1 when the text is empty or not a number.
    static std::int32_t ParseIndex(const std::string& text);

    // --- store operations ---
    void SetupUser(IProfileServices& services, DB_User& newUser, const std::string& URL_DB);
    // The write only ever creates: `done` (optional) learns whether the store
    // made the record, false also when the index was taken meanwhile.
    void RegistrationUser(IProfileServices& services, const std::string& URL_DB, DB_User& newUser,
                          const std::string& newUerIndex, const std::string& newUserIdXsolla,
                          const std::string& newUserName, std::function<void(bool)> done = {});
    // `done` (optional) runs once the store answered: true when it took the
    // profile, or when there was nothing to write.
    void SaveUserDB(IProfileServices& services, const std::string& URL_DB, bool demoUser,
                    std::function<void(bool)> done = {});
    void Wipe(IProfileServices& services, const std::string& URL_DB, std::function<void(bool)> done = {});
    Platform::DateTime SetGlobalTime(IProfileServices& services);
    void AddItemCount(IProfileServices& services, const GetterUserItem& usedItem);
    // Makes this profile take the grants raised by `itemEvent` (the game
    // manager's item event) until Unsubscribe; a second call does nothing.
    void Subscription(Platform::Event<const GetterUserItem&>& itemEvent, IProfileServices& services);
    void Unsubscribe();
    bool IsSubscribed() const { return itemSubscription_.Active(); }

    // --- in-memory operations ---
    void SetupLevel();
    void SetQuestion(const std::vector<DB_User_Question>& userQuestions);
    void SetNewQuestionArrow();
    void AddBattleCount(bool victory, bool addSupply);
    void SpendSupply();
    std::int32_t GetSupply() const;
    void SetBattlePass(std::int32_t score);
    void SetLevelBattlePass();
    void SetGraphicsValue(IProfileServices& services, std::int32_t newValue);
    void SetVolumeGameValue(IProfileServices& services, float newValue);
    void SetLanguage(std::int32_t newLanguage);
    void SetCameraSensitivity(Vector2 newValue);
    void SetCameraScroll(float newValue);
    void OnSelectRace(std::int32_t numberRace);

    // --- getters ---
    const std::string& GetUserIndex() const { return userIndex; }
    std::int32_t GetUserIntIndex() const { return intIndex; }
    const std::string& GetXsollaId() const { return userIdXsolla; }
    const std::string& GetUserName() const { return userName; }
    std::int32_t GetSelectRace() const { return lastSelectRace; }
    std::vector<DB_User_Question>& GetQuestions() { return questions; }
    std::int32_t GetScoreBattlePass() const { return scoreBattlePass; }
    std::int32_t GetLevelBattlePass() const { return levelBattlePass; }
    std::int32_t GetItemsCount() const { return itemsCount; }
    std::int32_t GetPremiumDays() const { return premiumDays; }
    std::int32_t GetGraphicsValue() const { return graphicsValue; }
    float GetVolumeGameValue() const { return volumeGameValue; }
    std::int32_t GetLanguage() const { return language; }
    Vector2 GetCameraSensitivity() const { return cameraSensitivity; }
    float GetCameraScroll() const { return cameraScroll; }
    std::int32_t GetBattleCount() const { return battleCount; }
    std::int32_t GetBattleWinCount() const { return battleCountWin; }
    std::int32_t GetBattleDefCount() const { return battleCountDef; }
    const std::array<DB_User_Statistic_Race, kRaces>& GetStatisticRaces() const { return statisticRaces; }
    // Null for a number outside the race list.
    DB_User_LevelUnit_Race* GetLevelRace(std::int32_t numberRace);

private:
    // The record's one address in the store, or empty when it has no usable
    // index (such a profile is never written). Every write of a profile uses
    // this spelling, so that the client keeps them in order.
    std::string RecordUrl(const std::string& URL_DB) const;
    void Put(IProfileServices& services, const std::string& url, std::function<void(bool)> done = {}) const;
    void DailyRefresh(IProfileServices& services, const std::string& URL_DB);

    Platform::Subscription itemSubscription_;
};

namespace Json {

// Floats are written by their shortest decimal form, so 0.1f stores as 0.1.
double FloatValue(float f);

// Reads the members of stored records. A value of the wrong type is refused
// (the member keeps its value); a number outside its range is clamped to it
// and a fraction where a whole number belongs is truncated; each is noted.
class RecordReader {
public:
    explicit RecordReader(RecordNotes* notes) : notes_(notes) {}

    static std::string At(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }
    static std::string At(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

    void Read(const nlohmann::json& j, const char* key, const std::string& path, std::int32_t& out,
              double min = -2147483648.0, double max = 2147483647.0);
    void Read(const nlohmann::json& j, const char* key, const std::string& path, float& out, double min, double max);
    void Read(const nlohmann::json& j, const char* key, const std::string& path, bool& out);
    void Read(const nlohmann::json& j, const char* key, const std::string& path, std::string& out);
    void ReadValue(const nlohmann::json& v, const std::string& path, std::int32_t& out, double min, double max);
    // The member when it is an object; null (and noted unless absent) otherwise.
    const nlohmann::json* Object(const nlohmann::json& j, const char* key, const std::string& path);
    // The member when it is a list; a length other than `expected` (0: any) is noted.
    const nlohmann::json* List(const nlohmann::json& j, const char* key, const std::string& path,
                               std::size_t expected);
    void Note(const std::string& path, const std::string& what);

private:
    RecordNotes* notes_;
};

}  // namespace Json

// JSON form of the nested records (also used by the settings record's tests).
nlohmann::ordered_json ToJson(const DB_User_Statistic_Race& r);
nlohmann::ordered_json ToJson(const DB_User_LevelUnit_Type& r);
nlohmann::ordered_json ToJson(const DB_User_LevelUnit_Race& r);
nlohmann::ordered_json ToJson(const DB_User_Question& r);
void ReadJson(Json::RecordReader& r, const nlohmann::json& j, const std::string& path, DB_User_Statistic_Race& out);
void ReadJson(Json::RecordReader& r, const nlohmann::json& j, const std::string& path, DB_User_LevelUnit_Type& out);
void ReadJson(Json::RecordReader& r, const nlohmann::json& j, const std::string& path, DB_User_LevelUnit_Race& out);
void ReadJson(Json::RecordReader& r, const nlohmann::json& j, const std::string& path, DB_User_Question& out);

}  // namespace Tarnwick::DB
