#pragma once
// What the game manager reaches of the quest catalogue. The catalogue lives
// above the battle (it listens to the scene driver's unit events), so the game
// manager sees it only through this interface; the assembly gives each its
// partner.
#include <cstdint>

#include "platform/Event.h"

namespace Tarnwick {

class GameManager;

// Quests per category: x daily, y weekly, z monthly.
struct Vector3Int {
    std::int32_t x = 0, y = 0, z = 0;
    constexpr bool operator==(const Vector3Int&) const = default;
};

class IQuestCatalogue {
public:
    using ChangeQuestionsCount = Platform::Event<Vector3Int>;

    virtual ~IQuestCatalogue() = default;

    // The game manager makes itself the owner on its creation.
    virtual void SetGameManager(GameManager* owner) = 0;
    // Quests to hold per category.
    virtual Vector3Int GetQuestionsLimit() const = 0;
    // Quests held now per category.
    virtual Vector3Int GetCurrentQuestionsCount() const = 0;
    // Raised with the held counts whenever they change to anything but (0, 0, 0).
    virtual ChangeQuestionsCount& CountEvent() = 0;
    // At every profile set-up: progress restored, free slots drawn.
    virtual void SetDataQuestions() = 0;
    // One more draw for the free slots.
    virtual void CheckQuestions() = 0;
};

}  // namespace Tarnwick
