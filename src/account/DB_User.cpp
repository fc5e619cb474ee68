#include "account/DB_User.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "account/Constants.h"

namespace Tarnwick::DB {

using nlohmann::json;
using nlohmann::ordered_json;

// --- JSON helpers ---------------------------------------------------------------

namespace Json {

double FloatValue(float f) {
    if (!std::isfinite(f)) return 0.0;
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    *res.ptr = '\0';
    return std::strtod(buf, nullptr);
}

void ReadValue(const json& v, std::int32_t& out) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (v.is_number_integer()) {
        out = static_cast<std::int32_t>(std::clamp<std::int64_t>(v.get<std::int64_t>(), static_cast<std::int64_t>(lo),
                                                                  static_cast<std::int64_t>(hi)));
    } else if (v.is_number_unsigned()) {
        out = std::numeric_limits<std::int32_t>::max();
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d)) out = static_cast<std::int32_t>(std::clamp(std::trunc(d), lo, hi));
    }
}

void Read(const json& j, const char* key, std::int32_t& out) {
    if (auto it = j.find(key); it != j.end()) ReadValue(*it, out);
}

void Read(const json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return;
    double v = it->get<double>();
    if (std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max()) out = static_cast<float>(v);
}

void Read(const json& j, const char* key, bool& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_boolean()) out = it->get<bool>();
}

void Read(const json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) out = it->get<std::string>();
}

}  // namespace Json

namespace {

ordered_json VecJson(Vector2 v) { return ordered_json{{"x", Json::FloatValue(v.x)}, {"y", Json::FloatValue(v.y)}}; }
ordered_json VecJson(Vector3 v) {
    return ordered_json{{"x", Json::FloatValue(v.x)}, {"y", Json::FloatValue(v.y)}, {"z", Json::FloatValue(v.z)}};
}
ordered_json VecJson(Vector2Int v) { return ordered_json{{"x", v.x}, {"y", v.y}}; }

const json* Member(const json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

void ReadVec(const json& j, const char* key, Vector2& out) {
    if (auto m = Member(j, key); m && m->is_object()) {
        Json::Read(*m, "x", out.x);
        Json::Read(*m, "y", out.y);
    }
}
void ReadVec(const json& j, const char* key, Vector3& out) {
    if (auto m = Member(j, key); m && m->is_object()) {
        Json::Read(*m, "x", out.x);
        Json::Read(*m, "y", out.y);
        Json::Read(*m, "z", out.z);
    }
}
void ReadVec(const json& j, const char* key, Vector2Int& out) {
    if (auto m = Member(j, key); m && m->is_object()) {
        Json::Read(*m, "x", out.x);
        Json::Read(*m, "y", out.y);
    }
}

// Fixed-size lists keep their length: extra stored entries are ignored and
// missing ones keep their zero records.
template <typename T, std::size_t N>
void ReadRecords(const json& j, const char* key, std::array<T, N>& out) {
    auto m = Member(j, key);
    if (!m || !m->is_array()) return;
    for (std::size_t i = 0; i < N && i < m->size(); ++i) {
        if ((*m)[i].is_object()) ReadJson((*m)[i], out[i]);
    }
}

template <typename T, std::size_t N>
ordered_json RecordsJson(const std::array<T, N>& list) {
    ordered_json a = ordered_json::array();
    for (const auto& r : list) a.push_back(ToJson(r));
    return a;
}

bool IsCanonicalIndex(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    if (s.size() > 1 && s[0] == '0') return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// --- nested records ---------------------------------------------------------------

ordered_json ToJson(const DB_User_Statistic_Race& r) {
    return ordered_json{{"countWin", r.countWin}, {"countDef", r.countDef}};
}

ordered_json ToJson(const DB_User_LevelUnit_Type& r) {
    ordered_json j;
    j["currentExperience"] = r.currentExperience;
    j["numbersAbility"] = r.numbersAbility;
    return j;
}

ordered_json ToJson(const DB_User_LevelUnit_Race& r) {
    ordered_json j;
    j["baseLevel"] = ToJson(r.baseLevel);
    j["unitsLevel"] = RecordsJson(r.unitsLevel);
    return j;
}

ordered_json ToJson(const DB_User_Question& r) {
    ordered_json j;
    j["indexQuestion"] = r.indexQuestion;
    j["progressQuestion"] = VecJson(r.progressQuestion);
    return j;
}

void ReadJson(const json& j, DB_User_Statistic_Race& r) {
    Json::Read(j, "countWin", r.countWin);
    Json::Read(j, "countDef", r.countDef);
}

void ReadJson(const json& j, DB_User_LevelUnit_Type& r) {
    Json::Read(j, "currentExperience", r.currentExperience);
    if (auto m = Member(j, "numbersAbility"); m && m->is_array()) {
        for (std::size_t i = 0; i < r.numbersAbility.size() && i < m->size(); ++i) {
            Json::ReadValue((*m)[i], r.numbersAbility[i]);
        }
    }
}

void ReadJson(const json& j, DB_User_LevelUnit_Race& r) {
    if (auto m = Member(j, "baseLevel"); m && m->is_object()) ReadJson(*m, r.baseLevel);
    ReadRecords(j, "unitsLevel", r.unitsLevel);
}

void ReadJson(const json& j, DB_User_Question& r) {
    Json::Read(j, "indexQuestion", r.indexQuestion);
    ReadVec(j, "progressQuestion", r.progressQuestion);
}

// --- levels -----------------------------------------------------------------------

void DB_User_LevelUnit_Type::AddExperienceUnit(std::int32_t experience, bool isUnit) {
    // Experience is never taken away; the sum saturates instead of wrapping.
    std::int64_t total = static_cast<std::int64_t>(currentExperience) + std::max<std::int32_t>(experience, 0);
    currentExperience = static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
    const auto& table = isUnit ? experienceRequiredUnit : experienceRequiredBase;
    currentLevel = static_cast<std::int32_t>(
        std::count_if(table.begin(), table.end(), [this](std::int32_t need) { return need <= currentExperience; }));
    LevelEvent.Raise(currentLevel);
    OnAccessAbility();
}

void DB_User_LevelUnit_Type::AddNewAbility(std::int32_t newNumberAbility) {
    if (newNumberAbility == 0) return;  // 0 marks a free slot, never an ability
    // The first free slot: equal to the learned count unless a stored list has gaps.
    auto free = std::find(numbersAbility.begin(), numbersAbility.end(), 0);
    if (free == numbersAbility.end()) return;
    *free = newNumberAbility;
    ++exploredAbilityCount;
    OnAccessAbility();
}

void DB_User_LevelUnit_Type::OnAccessAbility() {
    exploredAbilityCount = static_cast<std::int32_t>(
        std::count_if(numbersAbility.begin(), numbersAbility.end(), [](std::int32_t n) { return n != 0; }));
    accessAbility = exploredAbilityCount < currentLevel;
    AccessAbilityEvent.Raise(accessAbility);
}

std::int32_t DB_User_LevelUnit_Type::GetNumberAbility(std::int32_t curNumberAbility) const {
    if (curNumberAbility == 0) return 0;
    return std::find(numbersAbility.begin(), numbersAbility.end(), curNumberAbility) != numbersAbility.end()
               ? curNumberAbility
               : 0;
}

std::int32_t DB_User_LevelUnit_Type::GetRequiredToNextLevelelUnit(std::int32_t indexLevel) const {
    return experienceRequiredUnit[static_cast<std::size_t>(std::clamp(indexLevel, 0, kLevels - 1))];
}

std::int32_t DB_User_LevelUnit_Type::GetRequiredToNextLevelelBase(std::int32_t indexLevel) const {
    return experienceRequiredBase[static_cast<std::size_t>(std::clamp(indexLevel, 0, kLevels - 1))];
}

DB_User_LevelUnit_Type* DB_User_LevelUnit_Race::GetLevelCurrentUnit(std::int32_t numberType) {
    if (numberType < 0 || numberType >= kUnitTypes) return nullptr;
    return &unitsLevel[static_cast<std::size_t>(numberType)];
}

// --- the profile: JSON ------------------------------------------------------------

std::string DB_User::Dump() const { return ToJson().dump(); }

ordered_json DB_User::ToJson() const {
    ordered_json j;
    j["userName"] = userName;
    j["userIndex"] = userIndex;
    j["userIdXsolla"] = userIdXsolla;
    j["lastDateActive"] = VecJson(lastDateActive);
    j["foodCount"] = foodCount;
    j["foodReservedCount"] = foodReservedCount;
    j["battleCount"] = battleCount;
    j["battleCountWin"] = battleCountWin;
    j["battleCountDef"] = battleCountDef;
    j["lastSelectRace"] = lastSelectRace;
    j["statisticRaces"] = RecordsJson(statisticRaces);
    j["levelRaces"] = RecordsJson(levelRaces);
    ordered_json q = ordered_json::array();
    for (const auto& slot : questions) q.push_back(DB::ToJson(slot));
    j["questions"] = std::move(q);
    j["scoreBattlePass"] = scoreBattlePass;
    j["levelBattlePass"] = levelBattlePass;
    j["itemsCount"] = itemsCount;
    j["premiumDays"] = premiumDays;
    j["graphicsValue"] = graphicsValue;
    j["volumeGameValue"] = Json::FloatValue(volumeGameValue);
    j["language"] = language;
    j["cameraSensitivity"] = VecJson(cameraSensitivity);
    j["cameraScroll"] = Json::FloatValue(cameraScroll);
    j["mobilePlatform"] = mobilePlatform;
    return j;
}

bool DB_User::ReadJson(const json& j) {
    if (!j.is_object()) return false;
    Json::Read(j, "userName", userName);
    Json::Read(j, "userIndex", userIndex);
    Json::Read(j, "userIdXsolla", userIdXsolla);
    ReadVec(j, "lastDateActive", lastDateActive);
    Json::Read(j, "foodCount", foodCount);
    Json::Read(j, "foodReservedCount", foodReservedCount);
    Json::Read(j, "battleCount", battleCount);
    Json::Read(j, "battleCountWin", battleCountWin);
    Json::Read(j, "battleCountDef", battleCountDef);
    Json::Read(j, "lastSelectRace", lastSelectRace);
    ReadRecords(j, "statisticRaces", statisticRaces);
    ReadRecords(j, "levelRaces", levelRaces);
    if (auto m = Member(j, "questions"); m && m->is_array()) {
        questions.assign(m->size(), DB_User_Question{});
        for (std::size_t i = 0; i < m->size(); ++i) {
            if ((*m)[i].is_object()) DB::ReadJson((*m)[i], questions[i]);
        }
    }
    Json::Read(j, "scoreBattlePass", scoreBattlePass);
    Json::Read(j, "levelBattlePass", levelBattlePass);
    Json::Read(j, "itemsCount", itemsCount);
    Json::Read(j, "premiumDays", premiumDays);
    Json::Read(j, "graphicsValue", graphicsValue);
    Json::Read(j, "volumeGameValue", volumeGameValue);
    Json::Read(j, "language", language);
    ReadVec(j, "cameraSensitivity", cameraSensitivity);
    Json::Read(j, "cameraScroll", cameraScroll);
    Json::Read(j, "mobilePlatform", mobilePlatform);
    return true;
}

std::shared_ptr<DB_User> DB_User::FromJson(const json& j) {
    if (!j.is_object()) return nullptr;
    auto user = std::make_shared<DB_User>();
    user->ReadJson(j);
    return user;
}

std::shared_ptr<DB_User> DB_User::Parse(std::string_view text) {
    auto j = ParseRecordText(text);
    return j ? FromJson(*j) : nullptr;
}

std::int32_t DB_User::ParseIndex(const std::string& text) {
    if (text.empty()) return -1;
    std::int32_t value = -1;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 0) return -1;
    return value;
}

// --- the profile: store operations --------------------------------------------------

std::string DB_User::RecordUrl(const std::string& URL_DB) const {
    // The index comes from the store; only a plain decimal may become part of a path.
    if (!IsCanonicalIndex(userIndex)) return {};
    return URL_DB + "Users/" + userIndex + ".json";
}

void DB_User::Put(IProfileServices& services, const std::string& url, std::function<void(bool)> done) const {
    if (url.empty()) {
        if (done) done(true);
        return;
    }
    services.PutRecord(url, Dump(), std::move(done));
}

void DB_User::SetupUser(IProfileServices& services, DB_User& newUser, const std::string& URL_DB) {
    const bool other = &newUser != this;
    userIdXsolla = newUser.userIdXsolla;
    userIndex = newUser.userIndex;
    userName = newUser.userName.empty() ? Oskan::Constants::userName : newUser.userName;

    battleCount = newUser.battleCount;
    battleCountWin = newUser.battleCountWin;
    battleCountDef = newUser.battleCountDef;
    if (other) statisticRaces = newUser.statisticRaces;
    foodReservedCount = newUser.foodReservedCount;
    lastSelectRace = newUser.lastSelectRace;
    SelectRaceEvent.Raise(lastSelectRace);

    if (other) levelRaces = newUser.levelRaces;
    SetupLevel();

    SetQuestion(newUser.questions);

    scoreBattlePass = newUser.scoreBattlePass;
    levelBattlePass = newUser.levelBattlePass;
    language = newUser.language;
    Oskan::Constants::SetLanguage(language);
    SetGraphicsValue(services, newUser.graphicsValue);
    volumeGameValue = newUser.volumeGameValue;
    services.SetMasterVolume(volumeGameValue);
    cameraSensitivity = newUser.cameraSensitivity;
    OnChangeCameraSensitivityEvent.Raise(cameraSensitivity);
    cameraScroll = newUser.cameraScroll;
    OnChangeCameraScrollEvent.Raise(cameraScroll);

    mobilePlatform = Oskan::Constants::mobilePlatform;

    itemsCount = newUser.itemsCount;
    foodCount = newUser.foodCount;
    premiumDays = newUser.premiumDays;
    if (other) lastDateActive = newUser.lastDateActive;
    DailyRefresh(services, URL_DB);
}

void DB_User::DailyRefresh(IProfileServices& services, const std::string& URL_DB) {
    const Platform::DateTime now = services.LocalTime();
    const Platform::DateTime net = SetGlobalTime(services);
    // A device clock that disagrees with the network, or no network time at all.
    if (now.year != net.year || now.month != net.month) return;

    const int lastDay = static_cast<int>(lastDateActive.x);
    const int lastMonth = static_cast<int>(lastDateActive.y);
    const int lastYear = static_cast<int>(lastDateActive.z);
    if (lastDay == net.day && lastMonth == net.month && lastYear == net.year) return;

    foodCount = kDailySupply;
    const std::int64_t elapsed = static_cast<std::int64_t>(net.year - lastYear) * 365 +
                                 static_cast<std::int64_t>(net.month - lastMonth) * 30 + (net.day - lastDay);
    // A date earlier than the stored one grants no days back.
    const std::int64_t spent = std::max<std::int64_t>(elapsed, 0);
    premiumDays = static_cast<std::int32_t>(std::max<std::int64_t>(premiumDays - spent, 0));
    lastDateActive = Vector3(static_cast<float>(net.day), static_cast<float>(net.month), static_cast<float>(net.year));
    Put(services, RecordUrl(URL_DB));
}

void DB_User::RegistrationUser(IProfileServices& services, const std::string& URL_DB, DB_User& newUser,
                               const std::string& newUerIndex, const std::string& newUserIdXsolla,
                               const std::string& newUserName, std::function<void(bool)> done) {
    newUser.userName = newUserName;
    newUser.userIndex = newUerIndex;
    newUser.userIdXsolla = newUserIdXsolla;
    newUser.volumeGameValue = 1.0f;
    newUser.cameraSensitivity = Vector2(0.5f, 0.5f);
    newUser.cameraScroll = 0.5f;
    newUser.foodCount = kDailySupply;
    newUser.foodReservedCount = 0;
    newUser.premiumDays = 0;
    newUser.graphicsValue = 4;
    const std::string url = newUser.RecordUrl(URL_DB);
    if (url.empty()) {
        if (done) done(false);
        return;
    }
    services.CreateRecord(url, newUser.Dump(), std::move(done));
}

void DB_User::SaveUserDB(IProfileServices& services, const std::string& URL_DB, bool demoUser,
                         std::function<void(bool)> done) {
    const bool write = !userIdXsolla.empty() || !demoUser;
    if (demoUser) {
        // Both writes go to one address in order; the answer that counts is the last one's.
        Wipe(services, URL_DB, write ? std::function<void(bool)>() : std::move(done));
    }
    if (write) Put(services, RecordUrl(URL_DB), std::move(done));
}

void DB_User::Wipe(IProfileServices& services, const std::string& URL_DB, std::function<void(bool)> done) {
    levelRaces = {};
    statisticRaces = {};
    battleCount = 0;
    battleCountWin = 0;
    battleCountDef = 0;
    foodCount = kDailySupply;
    SetNewQuestionArrow();
    scoreBattlePass = 0;
    levelBattlePass = 0;
    Put(services, RecordUrl(URL_DB), std::move(done));
}

Platform::DateTime DB_User::SetGlobalTime(IProfileServices& services) { return services.NetworkTime(); }

void DB_User::AddItemCount(IProfileServices& services, const GetterUserItem& usedItem) {
    auto add = [&](std::int32_t& value) {
        value = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            static_cast<std::int64_t>(value) + usedItem.unitsGetUserItem, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max()));
    };
    switch (usedItem.typeGetUserItem) {
        case UserItemType::premium: add(premiumDays); break;
        case UserItemType::supply: add(foodReservedCount); break;
        case UserItemType::none: return;
    }
    SaveUserDB(services, Oskan::Constants::URL_DB, false);
}

void DB_User::Subscription(Platform::Event<const GetterUserItem&>& itemEvent, IProfileServices& services) {
    if (itemSubscription_.Active()) return;
    itemSubscription_ = itemEvent.Subscribe([this, &services](const GetterUserItem& item) { AddItemCount(services, item); });
}

void DB_User::Unsubscribe() { itemSubscription_.Reset(); }

// --- the profile: in memory ---------------------------------------------------------

void DB_User::SetupLevel() {
    for (auto& race : levelRaces) {
        for (auto& unit : race.unitsLevel) unit.AddExperienceUnit(0, true);
        race.baseLevel.AddExperienceUnit(0, false);
    }
}

void DB_User::SetQuestion(const std::vector<DB_User_Question>& userQuestions) {
    if (userQuestions.empty()) SetNewQuestionArrow();
    else questions = userQuestions;
    OnSetupQuestion_Event.Raise(questions);
}

void DB_User::SetNewQuestionArrow() { questions.assign(kQuestionSlots, DB_User_Question{}); }

void DB_User::AddBattleCount(bool victory, bool addSupply) {
    ++battleCount;
    (victory ? battleCountWin : battleCountDef)++;
    if (lastSelectRace >= 0 && lastSelectRace < kRaces) {
        auto& race = statisticRaces[static_cast<std::size_t>(lastSelectRace)];
        (victory ? race.countWin : race.countDef)++;
    }
    if (addSupply) ++foodCount;
}

void DB_User::SpendSupply() {
    if (foodCount > 0) --foodCount;
    else --foodReservedCount;
}

std::int32_t DB_User::GetSupply() const { return foodCount + foodReservedCount; }

void DB_User::SetBattlePass(std::int32_t score) { scoreBattlePass += score; }

void DB_User::SetLevelBattlePass() { ++levelBattlePass; }

void DB_User::SetGraphicsValue(IProfileServices& services, std::int32_t newValue) {
    graphicsValue = newValue;
    services.SetQualityLevel(newValue);
    OnChasngeGraphicsEvent.Raise(newValue);
}

void DB_User::SetVolumeGameValue(IProfileServices& services, float newValue) {
    volumeGameValue = newValue;
    services.SetMasterVolume(newValue);
}

void DB_User::SetLanguage(std::int32_t newLanguage) {
    language = newLanguage;
    Oskan::Constants::SetLanguage(newLanguage);
}

void DB_User::SetCameraSensitivity(Vector2 newValue) {
    cameraSensitivity = newValue;
    OnChangeCameraSensitivityEvent.Raise(newValue);
}

void DB_User::SetCameraScroll(float newValue) {
    cameraScroll = newValue;
    OnChangeCameraScrollEvent.Raise(newValue);
}

void DB_User::OnSelectRace(std::int32_t numberRace) {
    lastSelectRace = numberRace;
    SelectRaceEvent.Raise(numberRace);
}

DB_User_LevelUnit_Race* DB_User::GetLevelRace(std::int32_t numberRace) {
    if (numberRace < 0 || numberRace >= kRaces) return nullptr;
    return &levelRaces[static_cast<std::size_t>(numberRace)];
}

}  // namespace Tarnwick::DB
