/*
 * Hands quests out to the profile's slots, counts their progress, pays them out, and loads the
 * data behind them. Catalogue entries and slots hold the same progress under a shared index; the
 * catalogue copy is rebuilt from the slots. The game manager has to be set before
 * SetDataQuestions, which clears the catalogue, connects the event sources and makes a first
 * CheckQuestions pass. Later events go through Progress into both copies, and GetRewardQuestion
 * frees a slot that a following CheckQuestions can fill. LoadText collects problems as it reads
 * and throws them together.
 */
#include "progression/Scriptables_Questions.h"

#include <algorithm>
#include <utility>

#include "account/GameManager.h"
#include "battle/SceneManager.h"
#include "platform/DataDir.h"
#include "platform/DataReader.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace Tarnwick {

namespace {

// Returns a reference so that callers can count up and down in place. A value other than weekly or
// monthly lands on x, so CheckQuestions asks IsCategory before it compares limits.
std::int32_t& Component(Vector3Int& v, TypeQuestion type) {
    switch (type) {
        case TypeQuestion::weekly: return v.y;
        case TypeQuestion::monthly: return v.z;
        case TypeQuestion::daily: break;
    }
    return v.x;
}

bool IsCategory(TypeQuestion type) {
    return type == TypeQuestion::daily || type == TypeQuestion::weekly || type == TypeQuestion::monthly;
}

// A freshly drawn quest has 0 made but a required amount of at least 1 from the loader, so 0/5 is
// held and only 0/0 is not.
bool Holds(const DB::DB_User_Question& slot) { return !(slot.progressQuestion == DB::Vector2Int{}); }

}  // namespace

Scriptables_Questions::Scriptables_Questions(Vector3Int limits, std::vector<Question> catalogue)
    : questionsCount(limits), questions(std::move(catalogue)) {}

Platform::Vec3 Scriptables_Questions::GetQuestionsCount() const {
    return {static_cast<float>(questionsCount.x), static_cast<float>(questionsCount.y),
            static_cast<float>(questionsCount.z)};
}

Question* Scriptables_Questions::GetQuestion(int number) {
    if (number < 0 || number >= static_cast<int>(questions.size())) return nullptr;
    return &questions[static_cast<std::size_t>(number)];
}

const Question* Scriptables_Questions::FindQuestion(const std::string& indexQuestion) const {
    for (const Question& q : questions)
        if (q.indexQuestion == indexQuestion) return &q;
    return nullptr;
}

void Scriptables_Questions::SetGameManager(GameManager* owner) { gameManager = owner; }

DB::DB_User* Scriptables_Questions::CurrentUser() const {
    GameManager* gm = gameManager.get();
    return gm ? gm->thisUser.get() : nullptr;
}

void Scriptables_Questions::SetQuestionsCount(Vector3Int newQuestionsCount) {
    currentQuestionsCount = newQuestionsCount;
    // The count is stored before the event goes out, so a listener that asks for the current count
    // sees the new one. A total of 0, 0, 0 is stored silently, which lets SetDataQuestions reset
    // it unannounced.
    if (!(newQuestionsCount == Vector3Int{})) OnChangeQuestionsCount_Event.Raise(newQuestionsCount);
}

// --- set-up and the draw ----------------------------------------------------------

void Scriptables_Questions::SetDataQuestions() {
    DB::DB_User* user = CurrentUser();
    // CheckQuestions gives up on an empty slot list, so this has to happen before it.
    if (user && user->questions.empty()) user->SetNewQuestionArrow();
    // Entries may still carry the progress of the profile set up before. CheckQuestions only
    // raises progress, so without this reset it could not lower those counts for the new profile.
    for (Question& q : questions) {
        q.completedQuestion = false;
        q.progressQuestion.x = 0;
    }
    ListenToSources();
    SetQuestionsCount({});
    CheckQuestions();
}

void Scriptables_Questions::ListenToSources() {
    GameManager* gm = gameManager.get();
    if (!gm) return;
    // Each token replaces the previous one: one listener per source however
    // many profiles are set up, or every event would count twice.
    adsSubscription_ = gm->OnChangeRewardAds_Event.Subscribe([this](bool value) { SetProgressQuestionAds(value); });
    // In a scene whose manager is not a SceneManager only the advertisement source is connected.
    // The handlers capture this, so the catalogue has to stay at its address while they are
    // subscribed.
    if (auto* driver = dynamic_cast<SceneManager*>(gm->sceneManager.get())) {
        killSubscription_ =
            driver->OnKilledUnit_Event.Subscribe([this](const std::string& name) { SetProgressQuestionKill(name); });
        buySubscription_ =
            driver->OnBuyUnit_Event.Subscribe([this](const std::string& name) { SetProgressQuestionBuy(name); });
    }
}

void Scriptables_Questions::CheckQuestions() {
    DB::DB_User* user = CurrentUser();
    if (!user || user->questions.empty()) return;
    std::vector<DB::DB_User_Question>& slots = user->questions;
    Platform::Random& random = gameManager->scene().random;
    Vector3Int counts;
    const bool premium = user->premiumDays > 0;

    // Candidates in a shuffled order in which advertisement quests keep their places.
    std::vector<Question*> candidates;
    for (Question& q : questions) candidates.push_back(&q);
    // With no candidates the unsigned size() - 1 would wrap to a huge index, hence the test.
    if (candidates.size() >= 2)
        for (std::size_t i = candidates.size() - 1; i >= 1; --i) {
            // The generator is called even when the swap is then refused, so the quest kinds do
            // not change the number of calls. Adding or dropping a call shifts what a seed yields
            // afterwards.
            const auto r = static_cast<std::size_t>(random.RangeInclusive(0, static_cast<int>(i)));
            if (candidates[r]->typeActionQuestion != TypeActionQuestion::viewingAds &&
                candidates[i]->typeActionQuestion != TypeActionQuestion::viewingAds)
                std::swap(candidates[r], candidates[i]);
        }

    // Held slots: progress restored, categories counted (an unknown quest counts as daily).
    for (const DB::DB_User_Question& slot : slots) {
        if (!Holds(slot)) continue;
        TypeQuestion category = TypeQuestion::daily;
        for (const Question& q : questions) {
            if (q.indexQuestion != slot.indexQuestion) continue;
            category = q.typeQuestion;
            // Only an entry that lags behind its slot is replayed; Progress moves both together,
            // so repeated checks normally skip this.
            if (q.progressQuestion.x < slot.progressQuestion.x) SearchQuestion(slot);
        }
        ++Component(counts, category);
    }

    // Free slots: the first candidate that passes every test, in this order.
    for (DB::DB_User_Question& slot : slots) {
        // Each candidate gets at most one roll per free slot, so a slot can stay free until a
        // later call. Counts rise as slots fill: with a daily limit of 3 and 2 held, the first
        // free slot may take a daily quest and the next may not.
        if (!slot.indexQuestion.empty()) continue;
        for (Question* c : candidates) {
            // GetRewardQuestion leaves the flag set, so a finished quest is not drawn again until
            // SetDataQuestions clears it.
            if (c->completedQuestion) continue;
            if (!IsCategory(c->typeQuestion) ||
                Component(counts, c->typeQuestion) >= Component(questionsCount, c->typeQuestion))
                continue;
            // Advertisement quests already held stay in their slots; premium only stops new ones.
            if (premium && c->typeActionQuestion == TypeActionQuestion::viewingAds) continue;
            // With a chance of 30 the rolls 0 to 29 pass, and with 0 none does. Moving the roll
            // before or after another test changes how many numbers are drawn, and so the outcome
            // for a seed.
            if (random.RangeInclusive(0, 100) >= c->chanceQuestion) continue;
            bool given = false;
            for (const DB::DB_User_Question& other : slots) {
                // The search stops at the first free slot, at the latest the one being filled, so
                // it misses quests held further down. With slots A, free, B the middle one can
                // receive B again; the pass below then clears it.
                if (other.indexQuestion.empty()) break;
                if (other.indexQuestion == c->indexQuestion) given = true;
            }
            if (given) continue;
            ++Component(counts, c->typeQuestion);
            slot.SetQuestion(c->indexQuestion, c->progressQuestion);
            break;
        }
    }

    // A quest held twice keeps its later slot.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].indexQuestion.empty()) continue;
        for (std::size_t j = 0; j < slots.size(); ++j) {
            if (j == i || slots[j].indexQuestion != slots[i].indexQuestion) continue;
            const Question* q = FindQuestion(slots[i].indexQuestion);
            // Takes the cleared copy out of the count; an index unknown to the catalogue comes off
            // daily, where the count above put it.
            --Component(counts, q ? q->typeQuestion : TypeQuestion::daily);
            slots[i].ClearQuestion();
            break;
        }
    }

    SetQuestionsCount(counts);
}

// Steps go through SetProgressQuestion so that the completed flag is set along with the count:
// from 0, a stored 3 of 5 takes 3 steps, and a stored 9 of 5 stops at 5 as completed.
void Scriptables_Questions::SearchQuestion(const DB::DB_User_Question& slot) {
    for (Question& q : questions) {
        if (q.indexQuestion != slot.indexQuestion) continue;
        // A completed entry stays as it is, so the steps stop there: a stored
        // count in the billions must not hold the frame.
        for (std::int32_t n = 0; n < slot.progressQuestion.x && !q.completedQuestion; ++n) q.SetProgressQuestion();
    }
}

// --- progress ------------------------------------------------------------------------

void Scriptables_Questions::Progress(TypeActionQuestion action, const std::string* nameClass) {
    DB::DB_User* user = CurrentUser();
    if (!user) return;
    // Only quests held by a slot advance, and one event can move several: a kill advances both a
    // quest for that class and one for All.
    for (DB::DB_User_Question& slot : user->questions)
        for (Question& q : questions) {
            if (q.typeActionQuestion != action || q.indexQuestion != slot.indexQuestion) continue;
            if (nameClass && q.targetNameQuestion != *nameClass && q.targetNameQuestion != kAllTargets) continue;
            q.SetProgressQuestion();
            // The slot is handed the entry's capped value: 4 of 5 becomes 5, and another event
            // hands over 5 again.
            slot.SetProgressQuestion(q.progressQuestion.x);
        }
}

void Scriptables_Questions::SetProgressQuestionAds(bool value) {
    if (value) Progress(TypeActionQuestion::viewingAds, nullptr);
}

void Scriptables_Questions::SetProgressQuestionKill(const std::string& nameClass) {
    Progress(TypeActionQuestion::killTypeUnit, &nameClass);
}

void Scriptables_Questions::SetProgressQuestionBuy(const std::string& nameClass) {
    Progress(TypeActionQuestion::buyTypeUnit, &nameClass);
}

// --- the reward ------------------------------------------------------------------------

void Scriptables_Questions::GetRewardQuestion(const std::string& indexQuestion) {
    const Question* q = FindQuestion(indexQuestion);
    if (!q) return;
    DB::DB_User* user = CurrentUser();
    if (!user) return;
    user->SetBattlePass(q->scoreRewardQuestion);
    for (DB::DB_User_Question& slot : user->questions)
        if (slot.indexQuestion == indexQuestion) {
            // Stopping after the clear also means indexQuestion is not read again, which matters
            // if the caller passed the slot's own string; the rest uses q, which points into the
            // catalogue.
            slot.ClearQuestion();
            break;
        }
    Vector3Int counts = currentQuestionsCount;
    --Component(counts, q->typeQuestion);
    SetQuestionsCount(counts);
    Platform::Log::Info("Получена нарграда с задани " + q->nameQuestion + " в размере " +
                        std::to_string(q->scoreRewardQuestion) + " очков");
}

// --- designer data ------------------------------------------------------------------------

namespace {

using Platform::Count;
using Platform::DataNode;
using Platform::DataReader;
using Platform::Empty;
using Platform::Need;
using Platform::Range;

// The order must follow the enum values: ReadKinds casts a name's position to TypeQuestion, and
// LoadText picks names by category number.
constexpr std::array<const char*, 3> kTypeQuestionNames{"daily", "weekly", "monthly"};
constexpr std::array<const char*, 3> kTypeActionQuestionNames{"viewingAds", "killTypeUnit", "buyTypeUnit"};
// Every category's limit together cannot exceed a profile's slots.
constexpr std::int32_t kSlots = DB::DB_User::kQuestionSlots;

// Three whole numbers, one per category.
bool ReadCounts(const DataNode& parent, std::string_view member, Need need, std::array<std::int32_t, 3>& out) {
    auto node = parent.Get(member, need);
    if (!node || !node->IsList(Count::Exactly(3))) return false;
    bool ok = true;
    std::array<std::int32_t, 3> read = out;
    const auto items = node->Items();
    // The call stands before ok so that one bad number does not keep the others from being
    // checked. Results reach out only when all three are good, so defaults survive a bad list.
    for (std::size_t i = 0; i < 3; ++i) ok = items[i].As(read[i], Range::Between(0, kSlots)) && ok;
    if (ok) out = read;
    return ok;
}

// The kinds of a screen's rows, top to bottom; at most one row per quest slot.
void ReadKinds(const DataNode& parent, std::string_view member, std::vector<TypeQuestion>& out) {
    auto node = parent.Get(member, Need::Optional);
    if (!node || !node->IsList(Count::Between(1, kSlots))) return;
    std::vector<TypeQuestion> kinds;
    bool ok = true;
    for (const DataNode& item : node->Items()) {
        std::size_t index = 0;
        ok = item.AsNameIndex(index, {kTypeQuestionNames.begin(), kTypeQuestionNames.end()}) && ok;
        // A refused name still pushes a kind, but ok is false by then and the whole list is
        // dropped.
        kinds.push_back(static_cast<TypeQuestion>(index));
    }
    if (ok) out = std::move(kinds);
}

void ReadTexts(const DataNode& parent, std::string_view member, LanguageTexts& out) {
    auto node = parent.Get(member, Need::Required);
    if (!node || !node->IsList(Count::Exactly(2))) return;
    const auto items = node->Items();
    for (std::size_t i = 0; i < 2; ++i) items[i].As(out[i]);
}

Question ReadQuestion(const DataNode& n, const std::vector<std::string>& unitClassNames) {
    Question q;
    // An empty index marks a free slot in CheckQuestions, so no quest may have one.
    n.Read("indexQuestion", q.indexQuestion, Need::Required, Empty::Refused);
    n.Read("nameQuestion", q.nameQuestion, Need::Required, Empty::Refused);
    ReadTexts(n, "descriptionQuestion", q.descriptionQuestion);
    n.Read("chanceQuestion", q.chanceQuestion, Need::Required, Range::Between(0, 100));
    n.ReadName("typeQuestion", q.typeQuestion, kTypeQuestionNames, Need::Required);
    const bool action =
        n.ReadName("typeActionQuestion", q.typeActionQuestion, kTypeActionQuestionNames, Need::Required);
    // A required amount of 0 would leave the slot looking free while it holds the quest.
    n.Read("progressQuestion", q.progressQuestion.y, Need::Required, Range::AtLeast(1));
    n.Read("scoreRewardQuestion", q.scoreRewardQuestion, Need::Required, Range::AtLeast(0));
    // The chain stops at the first step that fails: advertisement quests need no target, and the
    // class list is searched only for a target that was read and is not All.
    if (action && q.typeActionQuestion != TypeActionQuestion::viewingAds &&
        n.Read("targetNameQuestion", q.targetNameQuestion, Need::Required, Empty::Refused) &&
        q.targetNameQuestion != Scriptables_Questions::kAllTargets &&
        std::find(unitClassNames.begin(), unitClassNames.end(), q.targetNameQuestion) == unitClassNames.end())
        n.Error("targetNameQuestion",
                "must be a unit class of the catalogue or \"All\", not \"" + q.targetNameQuestion + "\"");
    return q;
}

}  // namespace

QuestsData Scriptables_Questions::LoadText(const std::string& text, const std::string& fileName,
                                           const std::vector<std::string>& unitClassNames) {
    DataReader reader(fileName);
    const nlohmann::json doc = reader.Parse(text);
    DataNode root = reader.Root(doc);
    QuestsData data;
    if (!root.IsObject()) reader.ThrowIfAny();

    // Stays at 0 when the list is bad, so the comparison with offered below cannot add a
    // misleading second error.
    std::array<std::int32_t, 3> limits{};
    if (ReadCounts(root, "questionsCount", Need::Required, limits)) {
        data.questionsCount = {limits[0], limits[1], limits[2]};
        if (limits[0] + limits[1] + limits[2] > kSlots)
            root.Error("questionsCount",
                       "must add up to at most " + std::to_string(kSlots) + " (a profile's quest slots)");
    }

    const auto list = root.List("questions", Need::Required, Count::AtLeast(1));
    for (const DataNode& n : list) {
        if (!n.IsObject()) continue;
        Question q = ReadQuestion(n, unitClassNames);
        if (!q.indexQuestion.empty())
            for (std::size_t i = 0; i < data.questions.size(); ++i)
                if (data.questions[i].indexQuestion == q.indexQuestion)
                    n.Error("indexQuestion",
                            "\"" + q.indexQuestion + "\" is already the index of questions[" + std::to_string(i) + "]");
        data.questions.push_back(std::move(q));
    }

    // A category with fewer quests than it holds would be drawn for every 0.1 s without end.
    std::array<std::int32_t, 3> offered{};
    for (const Question& q : data.questions) ++offered[static_cast<std::size_t>(q.typeQuestion)];
    for (std::size_t c = 0; c < 3; ++c)
        if (offered[c] < limits[c])
            root.Error("questionsCount", "holds " + std::to_string(limits[c]) + " " + kTypeQuestionNames[c] +
                                             " quests but the catalogue has " + std::to_string(offered[c]));

    if (auto bp = root.Object("battlepass", Need::Required)) {
        BattlePassSettings& s = data.battlepass;
        bp->Read("battlepassLevelCount", s.battlepassLevelCount, Need::Required, Range::Between(0, 1000));
        bp->Read("battlepassLevel", s.battlepassLevel, Need::Optional, Range::AtLeast(0));
        if (auto cost = bp->Get("battlepassScoreLevel", Need::Required); cost && cost->IsList(Count::Exactly(2))) {
            const auto items = cost->Items();
            // A cost of 0 would make no level reachable, since ReachedLevels ignores shares of 0.
            items[0].As(s.battlepassScoreLevel.x, Range::AtLeast(1));
            items[1].As(s.battlepassScoreLevel.y, Range::AtLeast(0));
        }
    }

    if (auto screen = root.Object("screen", Need::Optional)) {
        QuestScreenSettings& s = data.screen;
        // An empty index is accepted without a lookup. The lookup needs the quest list, so the
        // screen is read after it.
        if (screen->Read("questionIndexAds", s.questionIndexAds, Need::Optional) && !s.questionIndexAds.empty()) {
            const auto it = std::find_if(data.questions.begin(), data.questions.end(),
                                         [&](const Question& q) { return q.indexQuestion == s.questionIndexAds; });
            if (it == data.questions.end() || it->typeActionQuestion != TypeActionQuestion::viewingAds)
                screen->Error("questionIndexAds",
                              "must be the index of a viewingAds quest, not \"" + s.questionIndexAds + "\"");
        }
        ReadCounts(*screen, "countPanelRows", Need::Optional, s.countPanelRows);
        ReadCounts(*screen, "countWindowRows", Need::Optional, s.countWindowRows);
        ReadKinds(*screen, "panelRows", s.panelRows);
        ReadKinds(*screen, "windowRows", s.windowRows);
        screen->Read("panelPosition", s.panelPosition, Need::Optional, Range::Between(0, 1920));
        screen->Read("windowPosition", s.windowPosition, Need::Optional, Range::Between(0, 1920));
        screen->Read("windowSortingOrder", s.windowSortingOrder, Need::Optional, Range::Between(-1000, 1000));
    }

    // Errors were only collected until now and data may be half filled, so this has to stand
    // before the return.
    reader.ThrowIfAny();
    return data;
}

QuestsData Scriptables_Questions::LoadFile(const std::string& path, const std::vector<std::string>& unitClassNames) {
    return LoadText(DataReader::ReadFile(path), path, unitClassNames);
}

std::string Scriptables_Questions::DefaultPath() { return Platform::DataDir() + "/quests.json"; }

}  // namespace Tarnwick
