#pragma once
// The battle pass track: levels of equal cost over the points a profile earned
// from quests. Level k is reached once the points reach k times the cost; the
// profile counts the rewards it claimed.
#include <cstdint>
#include <vector>

#include "account/DB_User.h"

namespace Tarnwick {

struct BattlePassSettings {
    std::int32_t battlepassLevelCount = 0;
    // An intermediate level; nothing uses it.
    std::int32_t battlepassLevel = 0;
    // x: points per level; y: points of an intermediate level (nothing uses it).
    DB::Vector2Int battlepassScoreLevel;

    // The points each level k = 1..count holds of `score`, in order: the whole
    // cost while enough is left, then the remainder, then 0.
    std::vector<std::int32_t> Shares(std::int32_t score) const;
    // Levels whose share is the whole cost.
    std::int32_t ReachedLevels(std::int32_t score) const;
    // Reached levels above the claimed count: the levels whose reward can be collected.
    std::vector<std::int32_t> ClaimableLevels(std::int32_t score, std::int32_t claimed) const;
};

}  // namespace Tarnwick
