#pragma once
// How the local player plays a headless battle: it looks at its base and the
// HUD and acts through the HUD's controls, as a player would.
#include <memory>
#include <string>

namespace Tarnwick::UI {
class UI_Manager;
}
namespace Tarnwick::System {
class System_Base;
}

namespace Tarnwick::App {

class BattlePolicy {
public:
    virtual ~BattlePolicy() = default;
    // Once a frame before the scene steps; now is the battle's time in seconds.
    virtual void Act(UI::UI_Manager& hud, System::System_Base& base, double now) = 0;
    bool surrendered = false;

    // greedy, idle or surrender; null for any other name.
    static std::unique_ptr<BattlePolicy> Make(const std::string& name);
};

bool IsPolicy(const std::string& name);

}  // namespace Tarnwick::App
