#pragma once
// The quest and item catalogues as designed, checked against the unit
// catalogue once per run. Every scene plays on its own quest catalogue (it
// keeps the current player's progress); the item catalogue is shared.
#include <memory>
#include <string>
#include <vector>

#include "account/GameManager.h"
#include "catalogue/Catalogue.h"
#include "progression/Scriptables_Questions.h"
#include "progression/Scriptables_User_Items.h"

namespace Tarnwick {

// The class names of every unit type: the names quests may target.
std::vector<std::string> UnitClassNames(const Catalogue& catalogue);

struct ProgressionAssets {
    QuestsData quests;
    Scriptables_User_Items items;

    // data/quests.json and data/items.json. Throws Platform::DataError.
    static std::unique_ptr<ProgressionAssets> Load(const Catalogue& units);

    // Gives a game manager that has not woken yet its quest catalogue and the item catalogue.
    void Attach(GameManager& gm, Scriptables_Questions& sceneQuests) const {
        gm.questions = &sceneQuests;
        gm.items = &items;
    }
};

}  // namespace Tarnwick
