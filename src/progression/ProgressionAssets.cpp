/*
 * Loads the quest and item catalogues and flattens the races' unit types into the class names that
 * quest targets are checked against.
 */
#include "progression/ProgressionAssets.h"

namespace Tarnwick {

std::vector<std::string> UnitClassNames(const Catalogue& catalogue) {
    std::vector<std::string> names;
    for (const Scriptables_Unit_Race* race : catalogue.races)
        for (const Scriptables_Unit_Type* type : race->unitTypes) names.push_back(type->unitClassName);
    return names;
}

std::unique_ptr<ProgressionAssets> ProgressionAssets::Load(const Catalogue& units) {
    auto assets = std::make_unique<ProgressionAssets>();
    // The unit catalogue must be filled by now: a target class missing from it is a load error.
    assets->quests = Scriptables_Questions::LoadFile(Scriptables_Questions::DefaultPath(), UnitClassNames(units));
    assets->items = Scriptables_User_Items::LoadFile(Scriptables_User_Items::DefaultPath());
    return assets;
}

}  // namespace Tarnwick
