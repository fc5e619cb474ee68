#pragma once
// The improvement list of the unit statistics window: one cell per applied
// bonus, in the order they are added, maxCell cells per row.
#include <string>
#include <vector>

#include "account/DB_User.h"
#include "menu/Menu_Improvement_String.h"
#include "platform/Scene.h"
#include "platform/TransformRef.h"

namespace Tarnwick::Menu {

struct DataString {
    std::string nameData;  // a designer's label
    TypeImprovement typeImprovement = TypeImprovement::attack;
    LanguageTexts namesString{"", ""};
};

class Menu_Improvement_List : public Platform::Component {
public:
    // The list's heading, shown while the list has rows.
    Platform::Ref<Platform::GameObject> nameObject;
    const Platform::Prefab* improvementStringPrefab = nullptr;
    std::vector<Platform::Ref<Menu_Improvement_String>> improvementStrings;
    Platform::TransformRef contentObject;
    std::vector<DataString> dataString;

    // curUser is not used. isInt writes the value (× 100 when isPercent) as a
    // whole number, otherwise with two decimals; isPercent appends "%".
    void SpawnString(const DB::DB_User* curUser, TypeImprovement typeImprovement, float countStats, TypeValue typeValue,
                     bool isInt, bool isPercent);
    void ClearList();

    // "+25%", "-0.50", ...
    static std::string ValueText(float countStats, TypeValue typeValue, bool isInt, bool isPercent);
};

}  // namespace Tarnwick::Menu
