#pragma once
// The main menu screen: race choice, the unit showcase, experience and levels
// on the base and unit buttons, ability learning, and the nickname entry for a
// profile without one.
//
// Lifecycle:
//   Start   the game manager found, the nickname field filtered and checked,
//           the menu controls hidden, number keys pick units, Enter confirms
//           a pending ability, every race and unit button refreshes the levels
//   Update  (while the user is ready) readiness, the nickname window, the
//           showcase and its camera found, the first race set-up, then one
//           button fill, then the showcase cycling every few seconds
//   OnDestroy  every subscription withdrawn
// Timed: the level buttons are filled 0.03 s after a refresh request.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/DB_User.h"
#include "account/GameManager.h"
#include "battle/UI_Button.h"
#include "catalogue/Scriptables_Unit_Type.h"
#include "menu/StringsAbility.h"
#include "menu/UI_RenderObject_Rotate.h"
#include "menu/UI_RenderTexture_Update.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"

namespace Tarnwick::Menu {

class Menu_Window_Stats;

class Menu_Main : public Platform::Component {
public:
    template <typename T>
    using Ref = Platform::Ref<T>;

    Ref<GameManager> gameManager;
    // The current profile's level records per race (null before the first set-up).
    std::array<DB::DB_User_LevelUnit_Race*, DB::DB_User::kRaces> levelUnitRaces{};
    bool setupButton = false;
    Ref<Platform::GameObject> enteringNewUserNickName;
    Ref<Platform::InputField> inputFieldNickName;
    std::vector<Ref<Platform::GameObject>> buttonsUI;
    // Per race number, the type record of that race's base.
    std::vector<const Scriptables_Unit_Type*> basesRace;
    std::vector<Ref<UI::UI_Button>> buttonsRace;
    std::vector<Ref<UI::UI_Button>> buttonsUnit;
    int numberSelectRace = -1;
    Ref<Platform::GameObject> abilityLearningPanel;
    std::array<Ref<Platform::Button>, 2> abilityLearningButtons;
    std::array<Ref<Platform::Image>, 2> abilityLearningIcons;
    Ref<Menu_Window_Stats> windowStats;
    std::array<int, 2> currentNumberAbility{0, 0};
    int selectNumberAbility = 0;
    std::array<std::string, 2> iconsAbility;
    std::array<UI::StringsAbility, 2> namesAbility;
    std::array<UI::StringsAbility, 2> descriptionsAbility;
    DB::DB_User_LevelUnit_Type* curLevelUnit = nullptr;
    DB::DB_User_LevelUnit_Type* curLevelBase = nullptr;
    int curNumberDummyType = 0;
    Ref<UI::UI_RenderObject_Rotate> rotateRenderObject;
    Ref<UI::UI_RenderTexture_Update> updateRenderObject;
    Ref<Platform::RawImage> renderSpriteDummy;
    bool isRandomDummy = true;
    float timerNextUnitType = 5;
    float timerNextUnitTypeStart = 5;
    bool isSetupLevelRace = false;
    bool accessAbility = false;
    bool accessBaseAbility = false;
    bool isLearningAbilityUnit = false;
    bool readyMenu = false;
    bool logoutDemo = false;
    bool selectActiveButton = false;

    // Configuration: accounts whose menu stays behind the waiting indicator
    // (an empty name matches no account), and the step run 1 s after one is
    // recognised (none by default).
    std::string testUserNickName;
    std::string demoUserNickName;
    std::function<void()> demoLogout;

    void OnChangeUnitRace(int numberRace);
    void OnSelectDummy(int numberDummyType);
    void InputSelectDummy(int number);
    void OnUpdateButtons();
    void OnSelectLearningAbility(int numberButton);
    void LearningAbility(bool value);
    void OnRenameUser();
    void OnEnteringNickName();
    int GetLevelDummy(int race, int type) const;
    // indexAbility 0 in the result: the ability is not learned (or not in the catalogue).
    System_Ability_BonusStats GetUserBonus(int race, int type, int indexBonus, bool setup) const;
    void EnabledButtonsUI(bool active);
    void SetNumberDummy(int number);
    void SetupLevelRace();
    void UpdateButtons();
    void SetAbilityLearning(bool isActive, bool isUnit);
    void AddBonusesStats(System::System_Unit* unit);
    void ActiveSelectButtonRace();

    void CheckText(const std::string& text);
    void CheckNickName(const std::string& text);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    DB::DB_User* User() const;
    // The catalogue's race list, as the showcase unit carries it.
    const std::vector<Scriptables_Unit_Race*>* Races() const;
    const Scriptables_Unit_Type* UnitType(int race, int type) const;
    bool NicknameWindowShown() const;

    // Keeps the profile whose level records are held above.
    std::shared_ptr<DB::DB_User> levelUser_;
    Platform::Subscriptions subscriptions_;
    Platform::Subscription dummySubscription_;
};

}  // namespace Tarnwick::Menu
