/*
 * Converts a player profile between JSON and memory, applies it to the running game, and writes it
 * to the store. Reading is tolerant: a RecordReader takes one field at a time, and a bad value is
 * refused or clamped with a note while the rest of the record still loads. SetupUser is the way in
 * for a loaded record: it copies the fields, rebuilds the unit levels (which are not stored),
 * raises the change events and ends with DailyRefresh, which may write the record back. Writes of
 * an existing profile go through Put and need a valid userIndex. AddBattleCount, SpendSupply and
 * the setters change memory alone, so a caller must follow them with SaveUserDB.
 */
#include "account/DB_User.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "account/Constants.h"
#include "platform/DataReader.h"
#include "platform/Log.h"

namespace Tarnwick::DB {

using nlohmann::json;
using nlohmann::ordered_json;

// --- JSON helpers ---------------------------------------------------------------

namespace Json {

// Goes through the shortest decimal text that identifies the float, so 0.1f is stored as 0.1 and
// not as 0.10000000149. NaN and infinity become 0 because JSON has no number for them.
double FloatValue(float f) {
    if (!std::isfinite(f)) return 0.0;
    char buf[32];
    // The shortest form of a float is well under 32 characters, which leaves room for the
    // terminator that strtod needs.
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    *res.ptr = '\0';
    return std::strtod(buf, nullptr);
}

namespace {

// A missing key and a stored null look the same to callers: both give nullptr, and the field keeps
// its value without a note.
const json* Member(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string Shown(double v) { return Platform::FormatNumber(v); }

}  // namespace

void RecordReader::Note(const std::string& path, const std::string& what) {
    if (notes_) notes_->push_back((path.empty() ? "(root)" : path) + ": " + what);
}

// `min` and `max` must themselves fit an int32, because the final cast relies on the clamp. With a
// range of 0 to 10, 2.7 is stored as 2 with a "truncated" note, and 12.9 as 10 with the "clamped"
// note alone.
void RecordReader::ReadValue(const json& v, const std::string& path, std::int32_t& out, double min, double max) {
    if (!v.is_number()) {
        Note(path, Platform::TypeProblem("a whole number", v) + "; refused, keeps " + std::to_string(out));
        return;
    }
    // The unsigned test has to come first: is_number_integer is also true for unsigned values, and
    // one above the int64 range would turn negative if read as signed. A double holds every int32
    // exactly, so values in range lose nothing here.
    double d = v.is_number_unsigned()  ? static_cast<double>(v.get<std::uint64_t>())
               : v.is_number_integer() ? static_cast<double>(v.get<std::int64_t>())
                                       : v.get<double>();
    if (!std::isfinite(d)) {
        Note(path, "must be a finite number; refused, keeps " + std::to_string(out));
        return;
    }
    // Truncating before clamping lets the two comparisons below tell a value out of range from one
    // that merely has a fraction.
    const double whole = std::trunc(d);
    const double kept = std::clamp(whole, min, max);
    if (kept != whole) {
        Note(path, Platform::Range::Between(min, max).Problem() + ", not " + Shown(d) + "; clamped to " + Shown(kept));
    } else if (whole != d) {
        Note(path, "must be a whole number, not " + Shown(d) + "; truncated to " + Shown(kept));
    }
    out = static_cast<std::int32_t>(kept);
}

void RecordReader::Read(const json& j, const char* key, const std::string& path, std::int32_t& out, double min,
                        double max) {
    if (const json* m = Member(j, key)) ReadValue(*m, At(path, key), out, min, max);
}

void RecordReader::Read(const json& j, const char* key, const std::string& path, float& out, double min, double max) {
    const json* m = Member(j, key);
    if (!m) return;
    const std::string at = At(path, key);
    if (!m->is_number()) {
        Note(at, Platform::TypeProblem("a number", *m) + "; refused, keeps " + Shown(out));
        return;
    }
    const double d = m->get<double>();
    if (!std::isfinite(d)) {
        Note(at, "must be a finite number; refused, keeps " + Shown(out));
        return;
    }
    // The clamp is done in double, before narrowing, so a huge stored number is brought into range
    // first. For a range of 0 to 1, a stored 1.5 becomes 1.
    const double kept = std::clamp(d, min, max);
    if (kept != d)
        Note(at, Platform::Range::Between(min, max).Problem() + ", not " + Shown(d) + "; clamped to " + Shown(kept));
    out = static_cast<float>(kept);
}

void RecordReader::Read(const json& j, const char* key, const std::string& path, bool& out) {
    const json* m = Member(j, key);
    if (!m) return;
    // Numbers do not count as flags: a stored 1 or 0 is refused and the old value stays.
    if (!m->is_boolean()) {
        Note(At(path, key), Platform::TypeProblem("true or false", *m) + "; refused, keeps " + (out ? "true" : "false"));
        return;
    }
    out = m->get<bool>();
}

void RecordReader::Read(const json& j, const char* key, const std::string& path, std::string& out) {
    const json* m = Member(j, key);
    if (!m) return;
    // Numbers are not converted to text, so an index stored as 12 instead of "12" is refused.
    if (!m->is_string()) {
        Note(At(path, key), Platform::TypeProblem("a string", *m) + "; refused, keeps \"" + out + "\"");
        return;
    }
    out = m->get<std::string>();
}

// Returns nullptr for a missing, null or wrongly typed member; only the wrong type leaves a note.
// The pointer refers into `j` and is valid no longer than `j` is.
const json* RecordReader::Object(const json& j, const char* key, const std::string& path) {
    const json* m = Member(j, key);
    if (m && !m->is_object()) {
        Note(At(path, key), Platform::TypeProblem("an object", *m) + "; refused");
        return nullptr;
    }
    return m;
}

// An `expected` of 0 accepts a list of any length. A wrong length is noted but the list is still
// returned, so callers with a fixed array must bound their loop by both sizes.
const json* RecordReader::List(const json& j, const char* key, const std::string& path, std::size_t expected) {
    const json* m = Member(j, key);
    if (!m) return nullptr;
    if (!m->is_array()) {
        Note(At(path, key), Platform::TypeProblem("a list", *m) + "; refused");
        return nullptr;
    }
    if (expected > 0 && m->size() > expected)
        Note(At(path, key), Platform::Count::Exactly(expected).Problem() + ", not " + std::to_string(m->size()) +
                                "; entries past " + std::to_string(expected) + " ignored");
    else if (expected > 0 && m->size() < expected)
        Note(At(path, key), Platform::Count::Exactly(expected).Problem() + ", not " + std::to_string(m->size()) +
                                "; the others keep zero values");
    return m;
}

}  // namespace Json

namespace {

using Json::RecordReader;

ordered_json VecJson(Vector2 v) { return ordered_json{{"x", Json::FloatValue(v.x)}, {"y", Json::FloatValue(v.y)}}; }
ordered_json VecJson(Vector3 v) {
    return ordered_json{{"x", Json::FloatValue(v.x)}, {"y", Json::FloatValue(v.y)}, {"z", Json::FloatValue(v.z)}};
}
ordered_json VecJson(Vector2Int v) { return ordered_json{{"x", v.x}, {"y", v.y}}; }

// Components of one range each.
void ReadVec(RecordReader& r, const json& j, const char* key, const std::string& path, Vector2& out, double min,
             double max) {
    // The components are read independently: if x is refused, y is still taken, and a missing one
    // keeps its current value.
    if (const json* m = r.Object(j, key, path)) {
        const std::string at = RecordReader::At(path, key);
        r.Read(*m, "x", at, out.x, min, max);
        r.Read(*m, "y", at, out.y, min, max);
    }
}
void ReadVec(RecordReader& r, const json& j, const char* key, const std::string& path, Vector2Int& out) {
    if (const json* m = r.Object(j, key, path)) {
        const std::string at = RecordReader::At(path, key);
        r.Read(*m, "x", at, out.x);
        r.Read(*m, "y", at, out.y);
    }
}
// A date as day, month and year; 0 everywhere means never.
void ReadDate(RecordReader& r, const json& j, const char* key, Vector3& out) {
    // Dates sit at the top level of the record, so the key itself serves as the path in notes.
    // Each part is clamped separately, without checking the day against the month.
    if (const json* m = r.Object(j, key, "")) {
        r.Read(*m, "x", key, out.x, 0, 31);
        r.Read(*m, "y", key, out.y, 0, 12);
        r.Read(*m, "z", key, out.z, 0, 9999);
    }
}

// Fixed-size lists keep their length: extra stored entries are ignored and
// missing ones keep their zero records.
template <typename T, std::size_t N>
void ReadRecords(RecordReader& r, const json& j, const char* key, const std::string& path, std::array<T, N>& out) {
    // Without a usable list `out` stays untouched. The ReadJson overload is picked by T, a null
    // entry is skipped silently, and an entry of another type is noted; in both cases that element
    // keeps what it held.
    const json* m = r.List(j, key, path, N);
    if (!m) return;
    const std::string at = RecordReader::At(path, key);
    for (std::size_t i = 0; i < N && i < m->size(); ++i) {
        const std::string item = RecordReader::At(at, i);
        if ((*m)[i].is_object())
            ReadJson(r, (*m)[i], item, out[i]);
        else if (!(*m)[i].is_null())
            r.Note(item, Platform::TypeProblem("an object", (*m)[i]) + "; refused");
    }
}

template <typename T, std::size_t N>
ordered_json RecordsJson(const std::array<T, N>& list) {
    ordered_json a = ordered_json::array();
    for (const auto& r : list) a.push_back(ToJson(r));
    return a;
}

// Logs what reading changed when the caller did not ask to see it.
void LogNotes(const Json::RecordNotes& notes, const std::string& what) {
    for (const auto& line : notes) Platform::Log::Warning(what + ": " + line);
}

// Allows one spelling per index: "0" and "12" pass, "012", "-1" and "1a" do not. Nine digits at
// most also means that the number fits an int32.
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

// Only the experience and the learned abilities are stored. currentLevel, exploredAbilityCount and
// accessAbility follow from them and are rebuilt by AddExperienceUnit, so a freshly read record
// needs SetupLevel before those are used.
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

void ReadJson(RecordReader& r, const json& j, const std::string& path, DB_User_Statistic_Race& out) {
    r.Read(j, "countWin", path, out.countWin, 0, DB_User::kMaxCount);
    r.Read(j, "countDef", path, out.countDef, 0, DB_User::kMaxCount);
}

void ReadJson(RecordReader& r, const json& j, const std::string& path, DB_User_LevelUnit_Type& out) {
    r.Read(j, "currentExperience", path, out.currentExperience, 0, std::numeric_limits<std::int32_t>::max());
    // The length of the array in memory is the expected count. Entries go straight to ReadValue,
    // not through Member, so a null in this list is refused with a note instead of being passed
    // over.
    if (const json* m = r.List(j, "numbersAbility", path, out.numbersAbility.size())) {
        const std::string at = RecordReader::At(path, "numbersAbility");
        for (std::size_t i = 0; i < out.numbersAbility.size() && i < m->size(); ++i)
            r.ReadValue((*m)[i], RecordReader::At(at, i), out.numbersAbility[i], -2147483648.0, 2147483647.0);
    }
}

void ReadJson(RecordReader& r, const json& j, const std::string& path, DB_User_LevelUnit_Race& out) {
    if (const json* m = r.Object(j, "baseLevel", path)) ReadJson(r, *m, RecordReader::At(path, "baseLevel"), out.baseLevel);
    ReadRecords(r, j, "unitsLevel", path, out.unitsLevel);
}

void ReadJson(RecordReader& r, const json& j, const std::string& path, DB_User_Question& out) {
    r.Read(j, "indexQuestion", path, out.indexQuestion);
    ReadVec(r, j, "progressQuestion", path, out.progressQuestion);
}

// --- levels -----------------------------------------------------------------------

void DB_User_LevelUnit_Type::AddExperienceUnit(std::int32_t experience, bool isUnit) {
    // Experience is never taken away; the sum saturates instead of wrapping.
    std::int64_t total = static_cast<std::int64_t>(currentExperience) + std::max<std::int32_t>(experience, 0);
    // The sum was formed in 64 bits, so narrowing after the minimum cannot overflow.
    currentExperience = static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
    const auto& table = isUnit ? experienceRequiredUnit : experienceRequiredBase;
    // The level is the number of thresholds already reached, so the order of the table does not
    // matter. If a table held 0, 100 and 300, an experience of 150 would give level 2.
    currentLevel = static_cast<std::int32_t>(
        std::count_if(table.begin(), table.end(), [this](std::int32_t need) { return need <= currentExperience; }));
    // currentLevel must be up to date before OnAccessAbility runs, since that compares it with the
    // abilities learned. Both events fire on each call, even if nothing changed.
    LevelEvent.Raise(currentLevel);
    OnAccessAbility();
}

// Does not look at accessAbility; a caller that wants the level limit kept has to check it first.
void DB_User_LevelUnit_Type::AddNewAbility(std::int32_t newNumberAbility) {
    if (newNumberAbility == 0) return;  // 0 marks a free slot, never an ability
    // The first free slot: equal to the learned count unless a stored list has gaps.
    auto free = std::find(numbersAbility.begin(), numbersAbility.end(), 0);
    // With all slots taken the call does nothing and raises no event.
    if (free == numbersAbility.end()) return;
    *free = newNumberAbility;
    ++exploredAbilityCount;
    OnAccessAbility();
}

// Recounts the used slots instead of trusting the counter, which is what makes it right after a
// load. At level 3 with two abilities learned another may be chosen; with three learned
// accessAbility turns false.
void DB_User_LevelUnit_Type::OnAccessAbility() {
    exploredAbilityCount = static_cast<std::int32_t>(
        std::count_if(numbersAbility.begin(), numbersAbility.end(), [](std::int32_t n) { return n != 0; }));
    accessAbility = exploredAbilityCount < currentLevel;
    AccessAbilityEvent.Raise(accessAbility);
}

// Works as a test for a learned ability: gives the number back if it is in the list and 0 if it is
// not.
std::int32_t DB_User_LevelUnit_Type::GetNumberAbility(std::int32_t curNumberAbility) const {
    if (curNumberAbility == 0) return 0;
    return std::find(numbersAbility.begin(), numbersAbility.end(), curNumberAbility) != numbersAbility.end()
               ? curNumberAbility
               : 0;
}

// The index counts from 0 and is clamped to the table, so -1 yields the first threshold and
// anything past the end the last one.
std::int32_t DB_User_LevelUnit_Type::GetRequiredToNextLevelelUnit(std::int32_t indexLevel) const {
    return experienceRequiredUnit[static_cast<std::size_t>(std::clamp(indexLevel, 0, kLevels - 1))];
}

std::int32_t DB_User_LevelUnit_Type::GetRequiredToNextLevelelBase(std::int32_t indexLevel) const {
    return experienceRequiredBase[static_cast<std::size_t>(std::clamp(indexLevel, 0, kLevels - 1))];
}

// Callers must check for nullptr, the answer to a type out of range. Otherwise the pointer leads
// into this object's own array, so changes made through it change the profile.
DB_User_LevelUnit_Type* DB_User_LevelUnit_Race::GetLevelCurrentUnit(std::int32_t numberType) {
    if (numberType < 0 || numberType >= kUnitTypes) return nullptr;
    return &unitsLevel[static_cast<std::size_t>(numberType)];
}

// --- the profile: JSON ------------------------------------------------------------

std::string DB_User::Dump() const { return ToJson().dump(); }

// The keys are written in the order of assignment, which ordered_json keeps. Each field added here
// needs its counterpart in ReadJson, or it is lost on the next load.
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
    // The DB:: qualifier is needed because inside this class the member ToJson hides the free
    // overloads. Unlike the race lists, this one may have any length.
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

// Returns true for any object, even if fields were refused, so success does not mean that the
// record was complete. Fields absent from `j` keep what they held before the call.
bool DB_User::ReadJson(const json& j, Json::RecordNotes* notes) {
    if (!j.is_object()) return false;
    Json::RecordNotes own;
    RecordReader r(notes ? notes : &own);
    const double count = kMaxCount;
    r.Read(j, "userName", "", userName);
    r.Read(j, "userIndex", "", userIndex);
    r.Read(j, "userIdXsolla", "", userIdXsolla);
    ReadDate(r, j, "lastDateActive", lastDateActive);
    r.Read(j, "foodCount", "", foodCount, 0, count);
    // The reserve may run one below zero (a battle bought with no supply left).
    r.Read(j, "foodReservedCount", "", foodReservedCount, -count, count);
    r.Read(j, "battleCount", "", battleCount, 0, count);
    r.Read(j, "battleCountWin", "", battleCountWin, 0, count);
    r.Read(j, "battleCountDef", "", battleCountDef, 0, count);
    // Clamping makes the loaded race a valid index into the race arrays.
    r.Read(j, "lastSelectRace", "", lastSelectRace, 0, kRaces - 1);
    ReadRecords(r, j, "statisticRaces", "", statisticRaces);
    ReadRecords(r, j, "levelRaces", "", levelRaces);
    if (const json* m = r.List(j, "questions", "", 0)) {
        // Replaces the whole list with empty slots of the stored length first, so a null or
        // refused entry becomes an empty slot and the later ones keep their positions. If the list
        // itself is missing, the old questions stay.
        questions.assign(m->size(), DB_User_Question{});
        for (std::size_t i = 0; i < m->size(); ++i) {
            const std::string at = RecordReader::At("questions", i);
            if ((*m)[i].is_object())
                DB::ReadJson(r, (*m)[i], at, questions[i]);
            else if (!(*m)[i].is_null())
                r.Note(at, Platform::TypeProblem("an object", (*m)[i]) + "; refused, an empty slot");
        }
    }
    r.Read(j, "scoreBattlePass", "", scoreBattlePass, 0, count);
    r.Read(j, "levelBattlePass", "", levelBattlePass, 0, count);
    r.Read(j, "itemsCount", "", itemsCount, 0, count);
    r.Read(j, "premiumDays", "", premiumDays, 0, count);
    r.Read(j, "graphicsValue", "", graphicsValue, 0, kMaxGraphicsValue);
    r.Read(j, "volumeGameValue", "", volumeGameValue, 0, 1);
    r.Read(j, "language", "", language, 0, 1);
    ReadVec(r, j, "cameraSensitivity", "", cameraSensitivity, 0, 1);
    r.Read(j, "cameraScroll", "", cameraScroll, 0, 1);
    r.Read(j, "mobilePlatform", "", mobilePlatform);
    // Logged after reading, so that the line can name the index just loaded.
    if (!notes) LogNotes(own, "profile record " + (userIndex.empty() ? std::string("without an index") : userIndex));
    return true;
}

// Gives nullptr only when `j` is not an object; a record with bad fields still yields a user, with
// defaults where values were refused.
std::shared_ptr<DB_User> DB_User::FromJson(const json& j, Json::RecordNotes* notes) {
    if (!j.is_object()) return nullptr;
    auto user = std::make_shared<DB_User>();
    user->ReadJson(j, notes);
    return user;
}

std::shared_ptr<DB_User> DB_User::Parse(std::string_view text, Json::RecordNotes* notes) {
    auto j = ParseRecordText(text);
    return j ? FromJson(*j, notes) : nullptr;
}

// The whole text must be a number: "12" gives 12, while "12a", "-3", an empty text and a value too
// large for int32 all give -1. It is looser than IsCanonicalIndex, since "007" is read as 7.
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
    // An index of "12" gives "Users/12.json" appended to URL_DB, which therefore has to end with
    // its own separator.
    return URL_DB + "Users/" + userIndex + ".json";
}

// An empty address means that there is nothing to store and is reported as success, directly
// within the call. The record is serialized at the moment of the call, so later changes are not
// part of this write.
void DB_User::Put(IProfileServices& services, const std::string& url, std::function<void(bool)> done) const {
    if (url.empty()) {
        if (done) done(true);
        return;
    }
    services.PutRecord(url, Dump(), std::move(done));
}

// Copies `newUser` into this profile and pushes the settings to the services and listeners.
// `services` is also used for the daily write at the end.
void DB_User::SetupUser(IProfileServices& services, DB_User& newUser, const std::string& URL_DB) {
    // `newUser` may be this very object, used to apply a profile to itself; the array and date
    // copies are then skipped, while the recalculation, events and refresh still run.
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
    // Must follow the copy of levelRaces, because it derives each level from the experience just
    // taken over.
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

    // Taken from the running program, not from the record: it describes the present device, not
    // the one that saved last.
    mobilePlatform = Oskan::Constants::mobilePlatform;

    itemsCount = newUser.itemsCount;
    foodCount = newUser.foodCount;
    premiumDays = newUser.premiumDays;
    if (other) lastDateActive = newUser.lastDateActive;
    // Has to come last: it changes foodCount, premiumDays and lastDateActive, which the copies
    // above would overwrite, and it may store the complete profile.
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
    // The stored date matches today's, so the daily supply has already been given.
    if (lastDay == net.day && lastMonth == net.month && lastYear == net.year) return;

    // Set, not added: unspent daily supply does not pile up. Bought supply sits in
    // foodReservedCount and is not touched.
    foodCount = kDailySupply;
    // An estimate with 30-day months and 365-day years. From 28 January to 3 February it gives 30
    // + (3 - 28) = 5 days, so 7 premium days become 2. An all-zero stored date counts as many
    // centuries and leaves no premium days.
    const std::int64_t elapsed = static_cast<std::int64_t>(net.year - lastYear) * 365 +
                                 static_cast<std::int64_t>(net.month - lastMonth) * 30 + (net.day - lastDay);
    // A date earlier than the stored one grants no days back.
    const std::int64_t spent = std::max<std::int64_t>(elapsed, 0);
    premiumDays = static_cast<std::int32_t>(std::max<std::int64_t>(premiumDays - spent, 0));
    lastDateActive = Vector3(static_cast<float>(net.day), static_cast<float>(net.month), static_cast<float>(net.year));
    // Storing the new date together with the new amounts keeps a restart on the same day from
    // refreshing again.
    Put(services, RecordUrl(URL_DB));
}

// Fills `newUser`, not this object; fields not set here keep what the caller put in them. An
// unusable index is reported as false, unlike in Put, because a registration without an address
// has not happened.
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
    // Only a demo profile without a userIdXsolla skips the second write. A demo profile is wiped
    // either way, and Wipe does its own write.
    const bool write = !userIdXsolla.empty() || !demoUser;
    if (demoUser) {
        // Both writes go to one address in order; the answer that counts is the last one's.
        Wipe(services, URL_DB, write ? std::function<void(bool)>() : std::move(done));
    }
    // `done` is still intact here: it was moved into Wipe only when `write` is false, so it is
    // handed on once in either case.
    if (write) Put(services, RecordUrl(URL_DB), std::move(done));
}

// Resets progress but keeps the identity, settings, premiumDays and foodReservedCount. No events
// are raised, so listeners do not learn of the reset from this call.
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

// Sets nothing; it passes on the network time.
Platform::DateTime DB_User::SetGlobalTime(IProfileServices& services) { return services.NetworkTime(); }

void DB_User::AddItemCount(IProfileServices& services, const GetterUserItem& usedItem) {
    // Adds in 64 bits and clamps to the int32 range, so a large purchase stops at the limit
    // instead of wrapping.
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

// A second call while subscribed is ignored, even for another event. The handler holds `this` and
// a reference to `services`, so `services` must outlive the subscription.
void DB_User::Subscription(Platform::Event<const GetterUserItem&>& itemEvent, IProfileServices& services) {
    if (itemSubscription_.Active()) return;
    itemSubscription_ = itemEvent.Subscribe([this, &services](const GetterUserItem& item) { AddItemCount(services, item); });
}

void DB_User::Unsubscribe() { itemSubscription_.Reset(); }

// --- the profile: in memory ---------------------------------------------------------

void DB_User::SetupLevel() {
    // Adding 0 experience changes no stored value but recomputes the level and ability state and
    // raises their events. The flag picks the threshold table: units use one, the base the other.
    for (auto& race : levelRaces) {
        for (auto& unit : race.unitsLevel) unit.AddExperienceUnit(0, true);
        race.baseLevel.AddExperienceUnit(0, false);
    }
}

// An empty list is replaced by kQuestionSlots empty slots, so listeners receive slots even for a
// new profile.
void DB_User::SetQuestion(const std::vector<DB_User_Question>& userQuestions) {
    if (userQuestions.empty()) SetNewQuestionArrow();
    else questions = userQuestions;
    OnSetupQuestion_Event.Raise(questions);
}

void DB_User::SetNewQuestionArrow() { questions.assign(kQuestionSlots, DB_User_Question{}); }

void DB_User::AddBattleCount(bool victory, bool addSupply) {
    ++battleCount;
    (victory ? battleCountWin : battleCountDef)++;
    // OnSelectRace stores its number unchecked, so the range is tested before indexing; outside it
    // only the totals count the battle.
    if (lastSelectRace >= 0 && lastSelectRace < kRaces) {
        auto& race = statisticRaces[static_cast<std::size_t>(lastSelectRace)];
        (victory ? race.countWin : race.countDef)++;
    }
    if (addSupply) ++foodCount;
}

// Uses the daily supply first, then the reserve. There is no lower limit: with both at 0 the
// reserve becomes -1 and GetSupply returns -1, so callers should check GetSupply beforehand.
void DB_User::SpendSupply() {
    if (foodCount > 0) --foodCount;
    else --foodReservedCount;
}

std::int32_t DB_User::GetSupply() const { return foodCount + foodReservedCount; }

// Adds to the score, despite its name; a negative amount lowers it.
void DB_User::SetBattlePass(std::int32_t score) { scoreBattlePass += score; }

void DB_User::SetLevelBattlePass() { ++levelBattlePass; }

// The value is not checked here; the 0 to kMaxGraphicsValue limit is applied in ReadJson, so other
// callers must pass a valid level.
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

// Returns nullptr for a race out of range. Otherwise the pointer stays usable while this object
// lives, though SetupUser and Wipe overwrite the contents behind it.
DB_User_LevelUnit_Race* DB_User::GetLevelRace(std::int32_t numberRace) {
    if (numberRace < 0 || numberRace >= kRaces) return nullptr;
    return &levelRaces[static_cast<std::size_t>(numberRace)];
}

}  // namespace Tarnwick::DB
