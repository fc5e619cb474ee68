#pragma once
// One row of the improvement list: up to maxCell cells, each a name in the
// current language and a signed value.
#include <array>
#include <vector>

#include "account/Text_Message.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"

namespace Tarnwick::Menu {

enum class TypeImprovement : int {
    attack = 0,
    armor = 1,
    health = 2,
    dodgeMelee = 3,
    dodgeRange = 4,
    price = 5,
    preparation = 6,
    speedAttack = 7,
    speedMove = 8,
};
inline constexpr int kTypeImprovementCount = 9;

enum class TypeValue : int { adding = 0, deduct = 1 };

class Menu_Improvement_String : public Platform::Component {
public:
    LanguageTexts namesStringCellOne{"", ""};
    LanguageTexts namesStringCellTwo{"", ""};
    std::vector<Platform::Ref<Platform::Text>> nameText;
    std::vector<Platform::Ref<Platform::Text>> countText;
    int busyCell = 0;
    // Cells per row; the names support two.
    int maxCell = 2;
    std::vector<TypeImprovement> typeDataString;

    void ChangeLanguage(int language);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Platform::Subscription languageSubscription_;
};

}  // namespace Tarnwick::Menu
