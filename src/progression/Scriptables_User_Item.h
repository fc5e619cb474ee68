#pragma once
// One entry of the item catalogue: what an account-service item grants.
#include <cstdint>
#include <string>

#include "account/GetterUserItem.h"

namespace Tarnwick {

class Scriptables_User_Item {
public:
    std::string itemName;
    std::string itemID;
    std::string itemIcon;  // sprite name; empty: no icon
    UserItemType itemType = UserItemType::none;
    // Days of premium or supply per item. The fifth letter is the Cyrillic С.
    std::int32_t itemСharacteristics = 0;

    // The entry's grant for `id`; amount 0 and type none unless it is this entry's.
    GetterUserItem GetUserItem(const std::string& id) const {
        GetterUserItem grant;
        if (id == itemID) grant.SetUserItem(itemСharacteristics, itemType);
        return grant;
    }
    const std::string& GetItemIcon() const { return itemIcon; }
};

}  // namespace Tarnwick
