#pragma once
// The item catalogue: what each account-service item identifier grants
// (premium days or reserve supply), and the battle-pass reward item.
#include <string>
#include <vector>

#include "account/GameManager.h"
#include "progression/Scriptables_User_Item.h"

namespace Tarnwick {

class Scriptables_User_Items final : public IUserItemCatalogue {
public:
    // The reward item of every battle-pass level.
    static constexpr const char* kBattlepassRewardItem = "Oskan21";

    std::vector<Scriptables_User_Item> items;

    // The last entry that grants something for `id`; an empty entry (no
    // identifier, type none, amount 0) when none does.
    Scriptables_User_Item GetItem(const std::string& id) const;
    GetterUserItem GetUserItem(const std::string& id) const override { return GetItem(id).GetUserItem(id); }

    // Checks every problem at once and throws Platform::DataError
    // ("file: path: problem"); the battle-pass reward item must be there.
    static Scriptables_User_Items LoadFile(const std::string& path);
    static Scriptables_User_Items LoadText(const std::string& text, const std::string& fileName);
    static std::string DefaultPath();
};

}  // namespace Tarnwick
