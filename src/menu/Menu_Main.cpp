/*
 * Takes a ready user from a hidden interface, through the nickname window if the name is empty, to
 * a race showcase with level buttons and ability learning. Update is the sequencer: flags such as
 * readyMenu, isSetupLevelRace and setupButton let each step run once its needs are met. A race
 * choice goes through OnChangeUnitRace, SetupLevelRace and SetNumberDummy, and AddBonusesStats
 * refills a unit's bonuses when the showcase reports it. UpdateButtons picks the level record on
 * offer, which LearningAbility later changes, so those pointers must follow the current profile.
 */
#include "menu/Menu_Main.h"

#include <algorithm>

#include "account/Constants.h"
#include "account/TextFilter.h"
#include "input/Input_Transmitting.h"
#include "menu/MenuCommon.h"
#include "menu/Menu_Window_Stats.h"

namespace Tarnwick::Menu {

using Input::Input_Transmitting;
using Oskan::Constants;
using Platform::GameObject;

namespace {
constexpr float kButtonsDelay = 0.03f;
constexpr float kDemoLogoutDelay = 1.0f;
// The account service's own nickname popup.
constexpr const char* kNicknamePopup = "pref_PopupEnterNickname";

// Negative indices fail as well, which lets -1 stand for "nothing selected" or "no record" in the
// callers.
template <typename T>
bool InRange(int i, const T& list) {
    return i >= 0 && i < static_cast<int>(list.size());
}
}  // namespace

// --- lookups ---------------------------------------------------------------------------------

DB::DB_User* Menu_Main::User() const {
    GameManager* gm = gameManager.get();
    return gm ? gm->thisUser.get() : nullptr;
}

// The race catalogue is read from the unit in the showcase. Until Update has found the showcase
// and it holds a unit, UnitType gives null and OnSelectDummy refuses the choice.
const std::vector<Scriptables_Unit_Race*>* Menu_Main::Races() const {
    const UI::UI_RenderObject_Rotate* showcase = rotateRenderObject.get();
    const System::System_Unit* unit = showcase ? showcase->unitDummy.get() : nullptr;
    return unit ? &unit->unitRaces : nullptr;
}

const Scriptables_Unit_Type* Menu_Main::UnitType(int race, int type) const {
    const auto* races = Races();
    if (!races || !InRange(race, *races)) return nullptr;
    const Scriptables_Unit_Race* r = (*races)[static_cast<std::size_t>(race)];
    if (!r || !InRange(type, r->unitTypes)) return nullptr;
    return r->unitTypes[static_cast<std::size_t>(type)];
}

bool Menu_Main::NicknameWindowShown() const { return Shown(enteringNewUserNickName); }

// Zero means either a record at level zero or a missing user, race or type; callers can't tell
// them apart.
int Menu_Main::GetLevelDummy(int race, int type) const {
    DB::DB_User* user = User();
    DB::DB_User_LevelUnit_Race* r = user ? user->GetLevelRace(race) : nullptr;
    DB::DB_User_LevelUnit_Type* t = r ? r->GetLevelCurrentUnit(type) : nullptr;
    return t ? t->currentLevel : 0;
}

// With setup the bonus is looked up in the catalogue of the given unit type; without it, among the
// bonuses the showcased unit already carries. AddBonusesStats needs the first way, since it has
// just emptied the list the second way reads. An unknown index gives a default bonus.
System_Ability_BonusStats Menu_Main::GetUserBonus(int race, int type, int indexBonus, bool setup) const {
    System_Ability_BonusStats found;
    if (setup) {
        if (const Scriptables_Unit_Type* t = UnitType(race, type))
            for (const System_Abilities& group : t->abilities)
                for (const System_Ability_BonusStats& option : group.bonusStats)
                    if (option.indexAbility == indexBonus) found = option;
        return found;
    }
    // Here race and type only gate the lookup; the bonus itself comes from the unit now on show.
    if (!UnitType(race, type)) return found;
    const UI::UI_RenderObject_Rotate* showcase = rotateRenderObject.get();
    const System::System_Unit* unit = showcase ? showcase->unitDummy.get() : nullptr;
    if (!unit) return found;
    for (const System_Ability_BonusStats& option : unit->bonusStats)
        if (option.indexAbility == indexBonus) return option;
    return found;
}

// --- lifecycle -------------------------------------------------------------------------------

void Menu_Main::Start() {
    // No race counts as selected until Update takes lastSelectRace from the profile.
    numberSelectRace = -1;
    if (!gameManager) gameManager = FindGameManager(scene());
    if (Platform::InputField* field = inputFieldNickName.get()) {
        subscriptions_.Add(field->onValueChanged.Subscribe([this](const std::string& t) { CheckText(t); }));
        subscriptions_.Add(field->onEndEdit.Subscribe([this](const std::string& t) { CheckNickName(t); }));
    }
    EnabledButtonsUI(false);
    subscriptions_.Add(
        Input_Transmitting::OnChangeNumberKey_Event.Subscribe([this](std::int32_t n) { InputSelectDummy(n); }));
    subscriptions_.Add(Input_Transmitting::OnEnter_Event.Subscribe([this](bool v) { LearningAbility(v); }));
    // The handler need not know which button was clicked, because UpdateButtons works from the
    // current selection.
    for (const auto* list : {&buttonsRace, &buttonsUnit})
        for (const auto& b : *list)
            if (b && b->button) subscriptions_.Add(b->button->onClick.Subscribe([this] { OnUpdateButtons(); }));
}

void Menu_Main::OnDestroy() {
    subscriptions_.Clear();
    // Kept apart from the other subscriptions because it is made later, in Update, once the
    // showcase is found.
    dummySubscription_.Reset();
}

void Menu_Main::Update() {
    GameManager* gm = gameManager.get();
    if (!gm || !gm->isReadyUser || logoutDemo) return;
    DB::DB_User* user = User();
    if (!user) return;

    if (readyMenu) {
        // Tried again each frame until the waiting screen is gone and ActiveSelectButtonRace finds
        // its button shown.
        if (!selectActiveButton && !WaitingShown(*gm)) ActiveSelectButtonRace();
    } else if (gm->isConnected) {
        EnabledButtonsUI(true);
        readyMenu = true;
        ShowWaiting(*gm, false);
        const std::string& name = Constants::userName;
        // The emptiness checks keep an unset test or demo name from matching a user whose name is
        // still empty.
        const bool testAccount = !testUserNickName.empty() && name == testUserNickName;
        const bool demoAccount = gm->demoUser && !demoUserNickName.empty() && name == demoUserNickName;
        if (testAccount || demoAccount) {
            ShowWaiting(*gm, true);
            // Makes later Updates return at the top, so the logout is scheduled once and the menu
            // stays idle meanwhile.
            logoutDemo = true;
            scene().Invoke(
                [this] {
                    if (demoLogout) demoLogout();
                },
                kDemoLogoutDelay, this);
            return;
        }
    }

    // An empty name opens the frame's own nickname window, unless the account service's popup is
    // already on the canvas; otherwise the user would face two at once.
    if (!NicknameWindowShown() && user->userName.empty()) {
        bool popup = false;
        if (gm->canvasTransform)
            for (const Platform::Transform* child : gm->canvasTransform->children())
                popup = popup || child->gameObject().name == kNicknamePopup;
        if (!popup) OnRenameUser();
    }

    // Both showcase objects are searched for each frame until found, so they may appear after this
    // menu has started.
    if (!updateRenderObject)
        if (GameObject* o = scene().Find("CameraRenderObject"))
            if ((updateRenderObject = o->GetComponent<UI::UI_RenderTexture_Update>()))
                updateRenderObject->renderSpriteDummy = renderSpriteDummy;
    if (!rotateRenderObject)
        if (GameObject* o = scene().Find("RenderObject"))
            if ((rotateRenderObject = o->GetComponent<UI::UI_RenderObject_Rotate>()))
                dummySubscription_ = rotateRenderObject->ChangeDummyEvent.Subscribe(
                    [this](System::System_Unit* unit) { AddBonusesStats(unit); });

    // The race setup below runs once. With the nickname window open it would be spent on a call
    // that OnChangeUnitRace refuses while the name is empty.
    if (NicknameWindowShown() || !rotateRenderObject) return;

    if (!isSetupLevelRace) {
        isSetupLevelRace = true;
        numberSelectRace = user->lastSelectRace;
        rotateRenderObject->SetEnabled(true);
        if (updateRenderObject) updateRenderObject->SetUp();
        OnChangeUnitRace(user->lastSelectRace);
    } else if (!setupButton) {
        setupButton = true;
        OnUpdateButtons();
    }

    // Rotation through the unit types: when the countdown reaches zero the next type is shown and
    // the countdown restarts. OnSelectDummy ends it by clearing isRandomDummy.
    if (isRandomDummy) {
        if (timerNextUnitType <= 0) {
            SetNumberDummy(curNumberDummyType + 1);
            timerNextUnitType = timerNextUnitTypeStart;
        } else {
            timerNextUnitType -= scene().time.deltaTime;
        }
    }
}

// --- nickname --------------------------------------------------------------------------------

void Menu_Main::CheckText(const std::string& text) {
    // The filtered text goes back into the field on each change, so OnEnteringNickName reads a
    // name that has been through the filter.
    if (Platform::InputField* field = inputFieldNickName.get()) field->SetText(Oskan::TextFilter::CheckFiler(text));
}

// A name already held by someone in gm->users empties the field when editing ends, so another has
// to be typed. The comparison is exact.
void Menu_Main::CheckNickName(const std::string& text) {
    GameManager* gm = gameManager.get();
    Platform::InputField* field = inputFieldNickName.get();
    if (!gm || !field) return;
    for (const auto& u : gm->users)
        if (u && u->userName == text) {
            field->SetText("");
            return;
        }
}

void Menu_Main::OnRenameUser() {
    SetShown(enteringNewUserNickName, true);
    EnabledButtonsUI(false);
}

void Menu_Main::OnEnteringNickName() {
    GameManager* gm = gameManager.get();
    DB::DB_User* user = User();
    if (!gm || !user) return;
    gm->newUser = false;
    gm->isAuth = false;
    // Without a field, or with an empty one, the name stays empty and Update asks for it again on
    // a later frame.
    user->userName = inputFieldNickName ? inputFieldNickName->text() : std::string();
    SetShown(enteringNewUserNickName, false);
    EnabledButtonsUI(true);
}

void Menu_Main::EnabledButtonsUI(bool active) {
    for (auto& o : buttonsUI) SetShown(o, active);
}

// --- race and showcase -----------------------------------------------------------------------

void Menu_Main::OnChangeUnitRace(int numberRace) {
    DB::DB_User* user = User();
    if (!user || user->userName.empty()) return;
    // The race needs both a level record slot and a button; otherwise the earlier selection stays.
    if (!InRange(numberRace, levelUnitRaces) || !InRange(numberRace, buttonsRace)) return;
    numberSelectRace = numberRace;
    // gameManager needs no check here: User() returned a user, which it can only do through the
    // manager.
    gameManager->SetupSelectRace(numberRace);
    SetupLevelRace();
}

// Rereads the level records from the current profile. It has to run after a change of race or
// profile and after learning, as UpdateButtons and AddBonusesStats work from these cached
// pointers.
void Menu_Main::SetupLevelRace() {
    DB::DB_User* user = User();
    if (!user) return;
    if (levelUser_ != gameManager->thisUser) {
        // The records of another profile: nothing may be learned into them any more.
        curLevelUnit = curLevelBase = nullptr;
        levelUser_ = gameManager->thisUser;
    }
    for (int i = 0; i < DB::DB_User::kRaces; ++i) levelUnitRaces[static_cast<std::size_t>(i)] = user->GetLevelRace(i);
    // The type number is unchanged, but the showcase is asked again because the race or the
    // records behind it may have changed.
    SetNumberDummy(curNumberDummyType);
}

// A number past the last type wraps to 0, so the rotation can simply pass the current number plus
// one. A negative number changes nothing.
void Menu_Main::SetNumberDummy(int number) {
    if (number >= kUnitTypesPerRace) number = 0;
    if (number < 0) return;
    curNumberDummyType = number;
    if (UI::UI_RenderObject_Rotate* showcase = rotateRenderObject.get()) showcase->SetDummy(numberSelectRace, number);
}

void Menu_Main::OnSelectDummy(int numberDummyType) {
    if (!InRange(numberDummyType, buttonsUnit) || !UnitType(numberSelectRace, numberDummyType)) return;
    isRandomDummy = false;
    SetNumberDummy(numberDummyType);
}

// The key number is used directly as a button index, so 0 is the first unit. The button is marked
// even if OnSelectDummy then refuses the type.
void Menu_Main::InputSelectDummy(int number) {
    if (!InRange(number, buttonsUnit)) return;
    if (UI::UI_Button* b = buttonsUnit[static_cast<std::size_t>(number)].get()) b->OnSelectButton();
    OnSelectDummy(number);
}

void Menu_Main::ActiveSelectButtonRace() {
    if (!InRange(numberSelectRace, buttonsRace)) return;
    const auto& b = buttonsRace[static_cast<std::size_t>(numberSelectRace)];
    if (!Shown(b)) return;
    b->OnSelectButton();
    // Set only after the button was really selected; the early returns above leave it false so
    // that Update tries again.
    selectActiveButton = true;
}

void Menu_Main::AddBonusesStats(System::System_Unit* unit) {
    if (!unit) return;
    // Emptied first, so the same unit reported twice does not collect its bonuses twice.
    unit->bonusStats.clear();
    const int race = unit->numberUnitRace, type = unit->numberUnitType;
    DB::DB_User_LevelUnit_Race* levels =
        InRange(race, levelUnitRaces) ? levelUnitRaces[static_cast<std::size_t>(race)] : nullptr;
    // Covers a unit reported before SetupLevelRace has filled the cached records.
    if (!levels)
        if (DB::DB_User* user = User()) levels = user->GetLevelRace(race);
    if (DB::DB_User_LevelUnit_Type* record = levels ? levels->GetLevelCurrentUnit(type) : nullptr)
        for (std::int32_t n : record->numbersAbility)
            if (n != 0) unit->bonusStats.push_back(GetUserBonus(race, type, n, true));
    // A newly shown unit gets the full display time, even when it was changed outside the
    // rotation.
    timerNextUnitType = timerNextUnitTypeStart;
}

// --- level buttons and abilities ---------------------------------------------------------------

void Menu_Main::OnUpdateButtons() {
    // Delayed so that a selection made by the same click is in place before UpdateButtons reads
    // it.
    scene().Invoke([this] { UpdateButtons(); }, kButtonsDelay, this);
}

// Fills the race buttons from the base levels and the unit buttons from the showcased race, and
// decides which record the learning panel works on: the base while units rotate, the chosen unit
// once one is picked.
void Menu_Main::UpdateButtons() {
    const UI::UI_RenderObject_Rotate* showcase = rotateRenderObject.get();
    const System::System_Unit* dummy = showcase ? showcase->unitDummy.get() : nullptr;
    const int showcaseRace = dummy ? dummy->numberUnitRace : -1;
    auto fill = [](UI::UI_Button* button, const DB::DB_User_LevelUnit_Type& record, bool isUnit) {
        const int level = record.currentLevel;
        // A record at level kLevels or above uses index kLevels - 1, so the requirement lookup
        // stays at the last level.
        const int index = std::min(level, DB::DB_User_LevelUnit_Type::kLevels - 1);
        const int required =
            isUnit ? record.GetRequiredToNextLevelelUnit(index) : record.GetRequiredToNextLevelelBase(index);
        if (button)
            button->SetButtonMenu(static_cast<float>(record.currentExperience), static_cast<float>(required), level,
                                  record.accessAbility);
    };
    for (int i = 0; i < static_cast<int>(buttonsRace.size()) && i < DB::DB_User::kRaces; ++i) {
        DB::DB_User_LevelUnit_Race* race = levelUnitRaces[static_cast<std::size_t>(i)];
        if (!race) continue;
        fill(buttonsRace[static_cast<std::size_t>(i)].get(), race->baseLevel, false);
        accessBaseAbility = race->baseLevel.accessAbility;
        if (i == numberSelectRace) {
            curLevelBase = &race->baseLevel;
            if (isRandomDummy) SetAbilityLearning(accessBaseAbility, false);
        }
        // There is one set of unit buttons for all races, so they take the levels of the race in
        // the showcase.
        if (i != showcaseRace) continue;
        for (int j = 0; j < static_cast<int>(buttonsUnit.size()) && j < DB::DB_User_LevelUnit_Race::kUnitTypes; ++j) {
            DB::DB_User_LevelUnit_Type& unit = race->unitsLevel[static_cast<std::size_t>(j)];
            fill(buttonsUnit[static_cast<std::size_t>(j)].get(), unit, true);
            accessAbility = unit.accessAbility;
            if (!isRandomDummy && i == numberSelectRace && j == curNumberDummyType) {
                // Points into the profile's own record, so learning changes the profile directly;
                // SetupLevelRace drops the pointer when the profile is replaced.
                curLevelUnit = &unit;
                SetAbilityLearning(unit.accessAbility, true);
            }
            if (isRandomDummy && Shown(abilityLearningPanel) && !accessBaseAbility) SetAbilityLearning(false, true);
        }
    }
}

// Opens the panel with the next unlearned ability group, or closes it. isLearningAbilityUnit is
// left telling LearningAbility whether the unit or the base record receives the choice.
void Menu_Main::SetAbilityLearning(bool isActive, bool isUnit) {
    isLearningAbilityUnit = false;
    SetShown(abilityLearningPanel, isActive);
    if (!isActive) return;
    const Scriptables_Unit_Type* source = nullptr;
    const DB::DB_User_LevelUnit_Type* record = nullptr;
    if (isUnit) {
        isLearningAbilityUnit = true;
        source = UnitType(numberSelectRace, curNumberDummyType);
        record = curLevelUnit;
    } else {
        source = InRange(numberSelectRace, basesRace) ? basesRace[static_cast<std::size_t>(numberSelectRace)] : nullptr;
        record = curLevelBase;
    }
    // The count of explored abilities doubles as the index of the next group: with 2 explored,
    // abilities[2], the third, is offered. Once every group is explored the index equals the list
    // size, and a missing record gives -1; both close the panel.
    const int k = record ? record->exploredAbilityCount : -1;
    if (!source || !InRange(k, source->abilities) ||
        source->abilities[static_cast<std::size_t>(k)].bonusStats.empty()) {
        SetShown(abilityLearningPanel, false);
        return;
    }
    const auto& options = source->abilities[static_cast<std::size_t>(k)].bonusStats;
    // Exactly two options fill both slots; with one, or with three, just the first is offered.
    const std::size_t offered = options.size() == 2 ? 2 : 1;
    for (std::size_t slot = 0; slot < offered; ++slot) {
        const System_Ability_BonusStats& option = options[slot];
        iconsAbility[slot] = option.gameIconAbilites;
        namesAbility[slot].stringsAbility = option.gameNameAbilites;
        descriptionsAbility[slot].stringsAbility = option.gameDescriptionAbilites;
        if (abilityLearningIcons[slot]) abilityLearningIcons[slot]->sprite = option.gameIconAbilites;
        currentNumberAbility[slot] = option.indexAbility;
    }
    // A single option leaves the second slot with its earlier contents, so its button is hidden.
    SetShown(abilityLearningButtons[1], offered == 2);
}

// Only prepares the choice: the manager gets the icon and texts before the message is requested,
// and selectAbility stays set until LearningAbility carries it out. The profile is not touched
// yet.
void Menu_Main::OnSelectLearningAbility(int numberButton) {
    GameManager* gm = gameManager.get();
    if (!gm || numberButton < 0 || numberButton > 1) return;
    const auto b = static_cast<std::size_t>(numberButton);
    gm->selectAbility = true;
    gm->menuMain = this;
    selectNumberAbility = numberButton;
    gm->abillytySelectIcon = iconsAbility[b];
    gm->abillytySelectNames = namesAbility[b].stringsAbility;
    gm->abillytySelectDescriptions = descriptionsAbility[b].stringsAbility;
    gm->OnFindeTextMessage(TypeTextMessage::selectAbility);
}

void Menu_Main::LearningAbility(bool) {
    GameManager* gm = gameManager.get();
    // Enter also arrives here when no choice is pending, and is then ignored.
    if (!gm || !gm->selectAbility) return;
    const int chosen = currentNumberAbility[static_cast<std::size_t>(selectNumberAbility == 1 ? 1 : 0)];
    if (isLearningAbilityUnit) {
        if (curLevelUnit) curLevelUnit->AddNewAbility(chosen);
        if (Menu_Window_Stats* stats = windowStats.get()) stats->OnCloseStatWindow();
        // If the unit can learn yet another ability, the rotation stops and this unit stays on
        // show, so the delayed UpdateButtons offers its next group.
        if (curLevelUnit && curLevelUnit->accessAbility) {
            isRandomDummy = false;
            SetNumberDummy(curNumberDummyType);
        }
    } else if (curLevelBase) {
        curLevelBase->AddNewAbility(chosen);
    }
    // Follows the AddNewAbility calls, since it may clear the record pointers they use.
    SetupLevelRace();
    // Clearing the flag ends the pending choice, so a second Enter does not learn the ability
    // again.
    gm->selectAbility = false;
    gm->menuMain.reset();
    OnUpdateButtons();
}

}  // namespace Tarnwick::Menu
