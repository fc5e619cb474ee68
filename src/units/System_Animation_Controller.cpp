#include "units/System_Animation_Controller.h"

namespace Tarnwick::System {

System_Animation_Preference* System_Animation_Controller::AttackPreference() {
    if (attackPreference < 0 || attackPreference >= static_cast<int>(animationPreferences.size())) return nullptr;
    return &animationPreferences[static_cast<std::size_t>(attackPreference)];
}

}  // namespace Tarnwick::System
