#pragma once
// An item grant being assembled before a profile takes it.
#include <cstdint>

namespace Tarnwick {

enum class UserItemType : std::int32_t {
    none = 0,
    premium = 1,
    supply = 2,
};

class GetterUserItem {
public:
    std::int32_t unitsGetUserItem = 0;
    UserItemType typeGetUserItem = UserItemType::none;

    void SetUserItem(std::int32_t unitItem, UserItemType itemType) {
        unitsGetUserItem += unitItem;
        typeGetUserItem = itemType;
    }
};

}  // namespace Tarnwick
