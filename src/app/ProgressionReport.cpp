/*
 * Builds ordered JSON from a profile's levels, quests, battle pass and supply, and prints text
 * from that same JSON, so both output forms show the same values. The printers rely on the keys
 * the builders set; renaming a key in one means changing the other. To show what a run gained, a
 * caller takes QuestProgress first, lets the scene run, then hands that map to QuestsJson.
 * QuestsWindowDriver acts rather than reports: each collect or claim opens a new window from a
 * prefab built once, clicks its buttons and closes it.
 */
#include "app/ProgressionReport.h"

#include <cstdio>

#include "menu/Menu_Quests_Manager.h"
#include "menu/QuestsScreenPrefab.h"

namespace Tarnwick::App {

using nlohmann::ordered_json;

namespace {

// With no default label a compiler can warn about an enumerator that is not handled. The daily
// case breaks to the last return, so a value outside the enumeration also reads as "daily".
const char* CategoryName(TypeQuestion t) {
    switch (t) {
        case TypeQuestion::weekly: return "weekly";
        case TypeQuestion::monthly: return "monthly";
        case TypeQuestion::daily: break;
    }
    return "daily";
}

// Same shape as CategoryName: viewingAds doubles as the answer for an unexpected value.
const char* ActionName(TypeActionQuestion a) {
    switch (a) {
        case TypeActionQuestion::killTypeUnit: return "killTypeUnit";
        case TypeActionQuestion::buyTypeUnit: return "buyTypeUnit";
        case TypeActionQuestion::viewingAds: break;
    }
    return "viewingAds";
}

// A slot is empty when its whole progress pair equals the default one; the identifier is not
// consulted. A quest with no progress yet still counts as held as long as its required count
// differs from the default.
bool Holds(const DB::DB_User_Question& slot) { return !(slot.progressQuestion == DB::Vector2Int{}); }

ordered_json LevelJson(const DB::DB_User_LevelUnit_Type& level) {
    return {{"level", level.currentLevel}, {"experience", level.currentExperience}};
}

}  // namespace

// Returns nothing, so a caller cannot tell whether the quests filled up or the frames ran out.
void SettleQuests(Platform::Scene& scene, const Scriptables_Questions& quests) {
    // Reads the counts afresh at each call, since stepping the scene changes them. The three
    // categories are compared one by one, so a surplus in one does not make up for another: held
    // (3, 1, 1) against (3, 2, 1) is not full.
    auto full = [&] {
        const Vector3Int held = quests.currentQuestionsCount, limit = quests.questionsCount;
        return held.x >= limit.x && held.y >= limit.y && held.z >= limit.z;
    };
    // The test comes before the step, so a profile that is already full costs no frame.
    for (int frame = 0; frame < 250 && !full(); ++frame) scene.Step();
}

// A snapshot by value, so later progress in the slots does not alter it. If two slots held the
// same identifier, the later one would win.
std::map<std::string, int> QuestProgress(const DB::DB_User& user) {
    std::map<std::string, int> progress;
    for (const auto& slot : user.questions)
        if (Holds(slot)) progress[slot.indexQuestion] = slot.progressQuestion.x;
    return progress;
}

ordered_json QuestsJson(const DB::DB_User& user, const Scriptables_Questions& quests,
                        const std::map<std::string, int>* before) {
    ordered_json list = ordered_json::array();
    for (const auto& slot : user.questions) {
        if (!Holds(slot)) continue;
        ordered_json q;
        q["indexQuestion"] = slot.indexQuestion;
        // Null when the catalogue lacks the quest; everything taken from the entry below is then
        // replaced by a fallback or left out.
        const Question* entry = quests.FindQuestion(slot.indexQuestion);
        if (entry) {
            q["category"] = CategoryName(entry->typeQuestion);
            q["action"] = ActionName(entry->typeActionQuestion);
            // Quests for viewing ads get no "target" key, so a reader must test for it.
            if (entry->typeActionQuestion != TypeActionQuestion::viewingAds) q["target"] = entry->targetNameQuestion;
            q["description"] = entry->descriptionQuestion[0];
        } else {
            // A quest the catalogue no longer has: held as a daily one.
            q["category"] = "daily";
            q["unknown"] = true;
        }
        if (before) {
            auto it = before->find(slot.indexQuestion);
            // A quest missing from the snapshot was drawn after it was taken and so started from
            // nothing: at progress 2 it shows 0 before and 2 now.
            q["before"] = it == before->end() ? 0 : it->second;
        }
        q["progress"] = slot.progressQuestion.x;
        q["required"] = slot.progressQuestion.y;
        // The completed mark lives on the catalogue entry, not in the profile's slot, so an
        // unknown quest is reported as not completed even when its progress has reached the
        // required count.
        q["completed"] = entry ? entry->completedQuestion : false;
        if (entry) q["score"] = entry->scoreRewardQuestion;
        list.push_back(std::move(q));
    }
    return list;
}

// Works on the output of QuestsJson. "before" and "description" may be missing and are tested for;
// the other keys read here must exist, because operator[] on a const JSON object does not insert
// an absent key.
void PrintQuests(const ordered_json& quests) {
    for (const auto& q : quests) {
        // Gives "4/15", or "2 -> 4/15" when the quest carries a "before" of 2.
        std::string progress =
            std::to_string(q["progress"].get<int>()) + "/" + std::to_string(q["required"].get<int>());
        if (q.contains("before")) progress = std::to_string(q["before"].get<int>()) + " -> " + progress;
        std::printf("  %-8s %-24s %-12s %s%s\n", q["category"].get<std::string>().c_str(),
                    q["indexQuestion"].get<std::string>().c_str(), progress.c_str(),
                    q.contains("description") ? q["description"].get<std::string>().c_str() : "(not in the catalogue)",
                    q["completed"].get<bool>() ? " (completed)" : "");
    }
}

ordered_json ProfileJson(const DB::DB_User& user, const Catalogue& catalogue, const Scriptables_Questions& quests,
                         const BattlePassSettings& battlepass) {
    ordered_json p;
    p["account"] = user.userIdXsolla;
    p["userIndex"] = user.userIndex;
    p["userName"] = user.userName;
    ordered_json levels = ordered_json::array();
    // Profile and catalogue are matched by position, and the loop ends at the shorter list: four
    // saved races against a catalogue of three give three entries.
    for (std::size_t r = 0; r < user.levelRaces.size() && r < catalogue.races.size(); ++r) {
        const auto& race = user.levelRaces[r];
        ordered_json units = ordered_json::array();
        const auto& types = catalogue.races[r]->unitTypes;
        // Units pair up by position too, so reordering a race's unit types in the catalogue would
        // put saved levels under other names.
        for (std::size_t t = 0; t < race.unitsLevel.size() && t < types.size(); ++t) {
            ordered_json u = LevelJson(race.unitsLevel[t]);
            u["name"] = types[t]->unitClassName;
            units.push_back(std::move(u));
        }
        // The index itself is cast to TypeRace, so the order of levelRaces has to follow the
        // enumeration's values.
        levels.push_back({{"race", std::string(ToString(static_cast<TypeRace>(r)))},
                          {"base", LevelJson(race.baseLevel)},
                          {"units", std::move(units)}});
    }
    p["levels"] = std::move(levels);
    p["quests"] = QuestsJson(user, quests);
    const std::int32_t score = user.scoreBattlePass;
    // The claimable levels depend on both the points and the level already claimed, so both go to
    // the settings object instead of being worked out here.
    p["battlePass"] = {{"points", score},
                       {"levelCount", battlepass.battlepassLevelCount},
                       {"pointsPerLevel", battlepass.battlepassScoreLevel.x},
                       {"reached", battlepass.ReachedLevels(score)},
                       {"claimed", user.levelBattlePass},
                       {"claimable", battlepass.ClaimableLevels(score, user.levelBattlePass)}};
    p["premiumDays"] = user.premiumDays;
    p["supply"] = {{"today", user.foodCount}, {"reserve", user.foodReservedCount}, {"total", user.GetSupply()}};
    return p;
}

// Expects a complete object from ProfileJson; no key is tested for here.
void PrintProfile(const ordered_json& p) {
    std::printf("profile %s (%s), account %s\n", p["userIndex"].get<std::string>().c_str(),
                p["userName"].get<std::string>().c_str(), p["account"].get<std::string>().c_str());
    std::printf("levels:\n");
    for (const auto& race : p["levels"]) {
        std::printf("  %-8s base %d (%d xp)", race["race"].get<std::string>().c_str(), race["base"]["level"].get<int>(),
                    race["base"]["experience"].get<int>());
        for (const auto& u : race["units"])
            std::printf(", %s %d (%d xp)", u["name"].get<std::string>().c_str(), u["level"].get<int>(),
                        u["experience"].get<int>());
        std::printf("\n");
    }
    std::printf("quests: %zu held\n", p["quests"].size());
    PrintQuests(p["quests"]);
    const auto& bp = p["battlePass"];
    std::string claimable;
    // The separator goes in front of each level but the first, so levels 2 and 3 give "2, 3". An
    // empty result is printed as "none".
    for (const auto& level : bp["claimable"]) claimable += (claimable.empty() ? "" : ", ") + level.dump();
    std::printf("battle pass: %d points, %d of %d levels reached (%d points each), %d claimed, claimable: %s\n",
                bp["points"].get<int>(), bp["reached"].get<int>(), bp["levelCount"].get<int>(),
                bp["pointsPerLevel"].get<int>(), bp["claimed"].get<int>(),
                claimable.empty() ? "none" : claimable.c_str());
    std::printf("premium days: %d\n", p["premiumDays"].get<int>());
    std::printf("supply: %d (%d today, %d in reserve)\n", p["supply"]["total"].get<int>(),
                p["supply"]["today"].get<int>(), p["supply"]["reserve"].get<int>());
}

// --- the quests window ----------------------------------------------------------------

QuestsWindowDriver::QuestsWindowDriver(Platform::Scene& scene, Scriptables_Questions& quests,
                                       const Scriptables_User_Items& items, const QuestsData& data)
    : scene_(scene),
      reward_(Menu::MakeBattlepassRewardPrefab()),
      window_(Menu::MakeQuestsScreenPrefab(true, {&quests, &items, &data, &reward_})) {}

Platform::GameObject* QuestsWindowDriver::Open() {
    Platform::GameObject* window = scene_.Instantiate(window_);
    scene_.Step();  // the screen builds itself when it starts
    return window;
}

void QuestsWindowDriver::Close(Platform::GameObject* window) {
    scene_.Destroy(window);
    // The return to the main menu after a collection, and the re-check that draws for freed slots.
    scene_.RunSeconds(0.3);
}

// The caller gets only the quests whose button took the click. The window is opened and closed
// within the call, so no window pointer outlives it.
ordered_json QuestsWindowDriver::CollectQuests() {
    ordered_json collected = ordered_json::array();
    Platform::GameObject* window = Open();
    auto* manager = window->GetComponent<Menu::Menu_Quests_Manager>();
    for (const auto& ref : manager->questionRows) {
        UI::UI_Question_Row* row = ref.get();
        // A row may be gone or have no reward button; both are passed over.
        if (!row || !row->questionButtonGetReward) continue;
        // Identifier and score are copied before the click, so the report does not depend on what
        // the click does to the row.
        const std::string index = row->indexQuestion;
        const int score = row->score;
        // Click tells whether the press was accepted; a refused press leaves the quest out of the
        // list.
        if (row->questionButtonGetReward->Click()) collected.push_back({{"indexQuestion", index}, {"score", score}});
    }
    Close(window);
    return collected;
}

// Follows the same path as CollectQuests but returns bare level numbers. The && chain tests widget
// and button before it clicks, and a refused click adds nothing.
ordered_json QuestsWindowDriver::ClaimRewards() {
    ordered_json claimed = ordered_json::array();
    Platform::GameObject* window = Open();
    auto* manager = window->GetComponent<Menu::Menu_Quests_Manager>();
    for (const auto& ref : manager->rewards())
        if (UI::UI_Battlepass_Reward* w = ref.get(); w && w->bpReward_GetReward && w->bpReward_GetReward->Click())
            claimed.push_back(w->level);
    Close(window);
    return claimed;
}

}  // namespace Tarnwick::App
