#pragma once
#include <vector>

#include "catalogue/BattleTypes.h"

namespace Tarnwick {

// The computer opponent's purchase behaviour for one difficulty.
class Scriptables_AI_Behavior {
public:
    AIComplexity aIComplexity = AIComplexity::easy;
    float rewardGoldBonus = 0;
    std::vector<int> procedurePurchasingUnits;
};

}  // namespace Tarnwick
