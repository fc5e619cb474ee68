/*
 * Splits a score over levels of equal cost and works out from that split which levels are reached
 * and which rewards are still uncollected; nothing is stored, so a repeated call recomputes it.
 */
#include "progression/BattlePass.h"

namespace Tarnwick {

std::vector<std::int32_t> BattlePassSettings::Shares(std::int32_t score) const {
    const std::int32_t cost = battlepassScoreLevel.x;
    std::vector<std::int32_t> shares;
    std::int32_t left = score;
    for (std::int32_t k = 1; k <= battlepassLevelCount; ++k) {
        std::int32_t share = 0;
        // Cost 100, 4 levels and score 250 give 100, 100, 50, 0.
        if (left <= 0) {
            share = 0;
        } else if (left < cost) {
            share = left;
            left = 0;
        } else {
            share = cost;
            left -= cost;
        }
        shares.push_back(share);
    }
    return shares;
}

std::int32_t BattlePassSettings::ReachedLevels(std::int32_t score) const {
    std::int32_t reached = 0;
    for (std::int32_t share : Shares(score))
        if (share == battlepassScoreLevel.x && share > 0) ++reached;
    return reached;
}

std::vector<std::int32_t> BattlePassSettings::ClaimableLevels(std::int32_t score, std::int32_t claimed) const {
    std::vector<std::int32_t> levels;
    // Score 250 reaches 2 levels, so claimed 1 leaves only level 2.
    for (std::int32_t k = claimed + 1; k <= ReachedLevels(score); ++k) levels.push_back(k);
    return levels;
}

}  // namespace Tarnwick
