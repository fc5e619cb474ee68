/*
 * Gathers the game's data readers into one table for fuzzing, each with a name, a valid sample and
 * a function that reads a text. A read ends in one of three ways: it returns, it refuses the text
 * with an error such as DataError, or it throws Broken because something it accepted does not
 * hold. The table is built once and searched by name. Pointers and DamagedValues serve to damage a
 * sample: the first gives the places in a document, the second the values to put there.
 */
#include "Loaders.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "account/DB_GameSettings.h"
#include "account/DB_User.h"
#include "account/Scriptables_Text_Message.h"
#include "account/TextFilter.h"
#include "app/ClientSettings.h"
#include "battle/BattleSettings.h"
#include "catalogue/Catalogue.h"
#include "menu/MenuLayout.h"
#include "platform/Animator.h"
#include "platform/Battlefield.h"
#include "platform/DataDir.h"
#include "platform/DataReader.h"
#include "platform/InputSystem.h"
#include "platform/Navigation.h"
#include "progression/ProgressionAssets.h"
#include "progression/Scriptables_Questions.h"
#include "progression/Scriptables_User_Items.h"
#include "units/UnitTemplate.h"

namespace Fuzz {

using namespace Tarnwick;
using Platform::DataReader;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

std::string Data(const char* name) { return Platform::DataDir() + "/" + name; }

// Broken is kept apart from DataError: refusing bad input is fine, accepting it and then breaking
// a rule is not.
void Require(bool holds, const std::string& what) {
    if (!holds) throw Broken(what);
}

// A battlefield that loads must also build; building a very fine grid only costs time.
void ReadBattlefield(std::string_view text) {
    const Platform::Battlefield bf = Platform::ParseBattlefieldText(std::string(text), "battlefield.json");
    // A ground of 100 by 60 with cells of 0.5 gives 200 × 120 = 24000, well under the limit of
    // 262144. The count stays in floating point, so a tiny cell size cannot overflow an integer.
    const double cells =
        std::ceil(bf.groundSize.x / bf.navMesh.cellSize) * std::ceil(bf.groundSize.y / bf.navMesh.cellSize);
    if (cells > 512.0 * 512.0) return;
    // Only building is guarded; errors from parsing above go on to the caller.
    try {
        Platform::NavMesh::Build(bf);
    } catch (const std::runtime_error&) {
        // A layout with no walkable ground left is refused cleanly.
    }
}

void ReadQuests(std::string_view text) {
    // Quests are checked against the class names of the shipped catalogue, which is loaded on the
    // first call and kept, so that repeated runs do not pay for it again.
    static const std::vector<std::string> unitClassNames = UnitClassNames(*Catalogue::LoadFile(Data("catalogue.json")));
    Scriptables_Questions::LoadText(std::string(text), "quests.json", unitClassNames);
}

void ReadUnits(std::string_view text) {
    static const Platform::AnimationLibrary animations = Platform::AnimationLibrary::Load(Data("animations.json"));
    System::UnitTemplateSettings::Parse(DataReader("units.json").Parse(text), "units.json", animations);
}

// Both ends are included. NaN fails both comparisons and so is never within a range.
template <typename T>
bool Within(T v, double lo, double hi) {
    return static_cast<double>(v) >= lo && static_cast<double>(v) <= hi;
}

// What a decoded profile holds is in range, and writing it reads back without a note.
void ReadProfile(std::string_view text) {
    // Notes from this first read are not held against the text; only the second read, of our own
    // output, must leave none.
    DB::Json::RecordNotes notes;
    auto u = DB::DB_User::Parse(text, &notes);
    // A text that is no record at all counts as refused, not as broken.
    if (!u) throw Platform::DataError(Platform::FormatDataError("profile record", "", "not a record"));
    const double count = DB::DB_User::kMaxCount;
    Require(Within(u->lastSelectRace, 0, DB::DB_User::kRaces - 1), "lastSelectRace");
    for (auto v : {u->foodCount, u->battleCount, u->battleCountWin, u->battleCountDef, u->scoreBattlePass,
                   u->levelBattlePass, u->itemsCount, u->premiumDays})
        Require(Within(v, 0, count), "a count");
    Require(Within(u->foodReservedCount, -count, count), "foodReservedCount");
    // The bounds are those of foodCount and foodReservedCount added up: from 0 - count to count +
    // count.
    Require(Within(u->GetSupply(), -count, 2 * count), "supply");
    Require(Within(u->graphicsValue, 0, DB::DB_User::kMaxGraphicsValue) && Within(u->language, 0, 1), "settings");
    for (float v : {u->volumeGameValue, u->cameraScroll, u->cameraSensitivity.x, u->cameraSensitivity.y})
        Require(Within(v, 0, 1), "a slider");
    // Zero is allowed in each part of the date.
    Require(Within(u->lastDateActive.x, 0, 31) && Within(u->lastDateActive.y, 0, 12) &&
                Within(u->lastDateActive.z, 0, 9999),
            "lastDateActive");
    for (const auto& s : u->statisticRaces)
        Require(Within(s.countWin, 0, count) && Within(s.countDef, 0, count), "statistics");
    for (const auto& race : u->levelRaces) {
        Require(race.baseLevel.currentExperience >= 0, "experience");
        for (const auto& unit : race.unitsLevel) Require(unit.currentExperience >= 0, "experience");
    }
    // The comparison is between two written forms, not with the input, which may have been changed
    // while it was decoded.
    const std::string written = u->Dump();
    DB::Json::RecordNotes again;
    auto back = DB::DB_User::Parse(written, &again);
    // The test of back comes first, so a failed read is reported instead of being dereferenced.
    Require(back && again.empty() && back->Dump() == written, "a written profile reads back as it was");
}

void ReadGameSettings(std::string_view text) {
    auto j = DB::ParseRecordText(text);
    DB::DB_GameSettings s;
    DB::Json::RecordNotes notes;
    if (!j || !s.ReadJson(*j, &notes))
        throw Platform::DataError(Platform::FormatDataError("game settings record", "", "not a record"));
    Require(s.userCount >= -1, "userCount");
    DB::DB_GameSettings back;
    DB::Json::RecordNotes again;
    // Text that is not JSON makes parse throw the library's own exception here, so it does not
    // pass for a refusal.
    Require(back.ReadJson(nlohmann::json::parse(s.Dump()), &again) && again.empty() && back.Dump() == s.Dump(),
            "a written settings record reads back as it was");
}

// Each row holds the name to search by, the source name, the sample and the reader. The samples
// are read from disk while the table is built; the two records come from the fuzz samples
// directory, the rest from the data directory.
std::vector<Loader> MakeLoaders() {
    return {
        {"battlefield", "battlefield.json", ReadWhole(Data("battlefield.json")), ReadBattlefield},
        {"animations", "animations.json", ReadWhole(Data("animations.json")),
         [](std::string_view t) { Platform::AnimationLibrary::ParseText(std::string(t), "animations.json"); }},
        {"input_actions", "input_actions.json", ReadWhole(Data("input_actions.json")),
         [](std::string_view t) {
             // A new input system for each run, so actions from one text do not pile up for the
             // next.
             Platform::InputSystem input;
             Platform::InputActionAsset::FromJson(input, t, "input_actions.json");
         }},
        {"units", "units.json", ReadWhole(Data("units.json")), ReadUnits},
        {"battle", "battle.json", ReadWhole(Data("battle.json")),
         [](std::string_view t) { BattleSettings::Parse(DataReader("battle.json").Parse(t), "battle.json"); }},
        {"catalogue", "catalogue.json", ReadWhole(Data("catalogue.json")),
         [](std::string_view t) { Catalogue::LoadText(std::string(t), "catalogue.json"); }},
        {"settings", "settings.json", ReadWhole(Data("settings.json")),
         [](std::string_view t) { App::ClientSettings::ParseText(t, "settings.json"); }},
        {"messages", "messages.json", ReadWhole(Data("messages.json")),
         [](std::string_view t) { Scriptables_Text_Message::ParseText(t, "messages.json"); }},
        {"nickname_filter", "nickname_filter.json", ReadWhole(Data("nickname_filter.json")),
         [](std::string_view t) { Oskan::TextFilter::ParseList(t, "nickname_filter.json"); }},
        {"quests", "quests.json", ReadWhole(Data("quests.json")), ReadQuests},
        {"items", "items.json", ReadWhole(Data("items.json")),
         [](std::string_view t) { Scriptables_User_Items::LoadText(std::string(t), "items.json"); }},
        {"menu", "menu.json", ReadWhole(Data("menu.json")),
         [](std::string_view t) { Menu::MenuLayout::LoadText(std::string(t), "menu.json"); }},
        {"profile", "profile record", ReadWhole(std::string(TARNWICK_FUZZ_SAMPLES) + "/full_profile.json"),
         ReadProfile},
        {"game_settings", "game settings record", ReadWhole(std::string(TARNWICK_FUZZ_SAMPLES) + "/game_settings.json"),
         ReadGameSettings},
    };
}

}  // namespace

const std::vector<nlohmann::json>& DamagedValues() {
    using nlohmann::json;
    // Wrong types, empty values and the edges of number types: 2147483648 is one past the largest
    // 32-bit integer, 1e39 is too large for a float, and 5e-324 is the smallest positive double.
    static const std::vector<json> values = {
        nullptr,
        "x",
        "",
        json::object(),
        json::array(),
        true,
        false,
        0,
        -1,
        1,
        0.5,
        -0.5,
        2147483648LL,
        -2147483649LL,
        json(18446744073709551615ULL),
        1e39,
        1e308,
        -1e308,
        5e-324,
        json::array({1, 2, 3}),
    };
    return values;
}

namespace {
// A parent is listed before its children, and the root comes first as the empty pointer: {"a": [1,
// 2]} gives "", /a, /a/0 and /a/1.
void AddPointers(const nlohmann::json& j, const nlohmann::json::json_pointer& at,
                 std::vector<nlohmann::json::json_pointer>& out) {
    out.push_back(at);
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) AddPointers(*it, at / it.key(), out);
    else if (j.is_array())
        for (std::size_t i = 0; i < j.size(); ++i) AddPointers(j[i], at / i, out);
}
}  // namespace

std::vector<nlohmann::json::json_pointer> Pointers(const nlohmann::json& doc) {
    std::vector<nlohmann::json::json_pointer> out;
    AddPointers(doc, nlohmann::json::json_pointer(), out);
    return out;
}

const std::vector<Loader>& Loaders() {
    // Built on the first call and never changed afterwards, so the pointers that FindLoader
    // returns stay valid.
    static const std::vector<Loader> loaders = MakeLoaders();
    return loaders;
}

// Names must match exactly; an unknown one gives null, which the caller has to check.
const Loader* FindLoader(std::string_view name) {
    for (const Loader& l : Loaders())
        if (l.name == name) return &l;
    return nullptr;
}

}  // namespace Fuzz
