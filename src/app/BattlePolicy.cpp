/*
 * Decides what the local player does in a headless battle. RunBattle makes one policy by name and
 * calls Act before each step once the battle runs; the policy then reads the base and presses HUD
 * controls or number keys, so its moves pass through the same input path as a person's. A policy
 * keeps its own state between frames, so each battle needs a new one.
 */
#include "app/BattlePolicy.h"

#include "battle/System_Base.h"
#include "battle/UI_Manager.h"
#include "input/Input_Transmitting.h"

namespace Tarnwick::App {

namespace {

using System::System_Base;

class IdlePolicy final : public BattlePolicy {
public:
    void Act(UI::UI_Manager&, System_Base&, double) override {}
};

// Upgrades whenever it can pay; otherwise buys its race's unit types in turn
// (number keys) whenever it can pay and the group has room.
class GreedyPolicy final : public BattlePolicy {
public:
    void Act(UI::UI_Manager& hud, System_Base& base, double) override {
        const Scriptables_Unit_Type* record = base.BaseRecord();
        // An upgrade needs an idle purchase timer, a level below 3 and no earlier upgrade still
        // being built, which shows as realLvl lagging behind lvlBase. The price grows with the
        // level: a record price of 100 costs 200 at level 2.
        if (record && base.timerQueuePurchaseBase == 0 && base.lvlBase() < 3 && base.realLvl() == base.lvlBase() &&
            base.gold() >= static_cast<float>(record->priceGold * base.lvlBase())) {
            if (UI::UI_Button* up = hud.buttonBuilding.get(); up && up->button) up->button->Click();
            return;
        }
        // Queued units count as already taken places: a cap of 10 with 7 units and 3 in the queue
        // leaves no room.
        const int room = base.unitGroupCountMax() - static_cast<int>(base.unitGroup.size()) -
                         static_cast<int>(base.queuePurchasesList.size());
        // Waiting for an empty queue keeps it to one order at a time, so gold is not tied up and
        // an upgrade can come first.
        if (room <= 0 || !base.queuePurchasesList.empty()) return;
        // No unit type at this index: start again from the first one on the next frame.
        if (!base.UnitTypeRecord(next_)) {
            next_ = 0;
            return;
        }
        // The key press returns no result, so a drop in gold is the sign that the purchase went
        // through. Otherwise the same type is tried again, which means saving up for a dear unit
        // instead of skipping it.
        const float before = base.gold();
        Input::Input_Transmitting::ChangeNumberKey(next_);
        if (base.gold() < before) next_ = (next_ + 1) % kUnitTypesPerRace;
    }

private:
    int next_ = 0;
};

// Presses surrender after half a minute and confirms it.
class SurrenderPolicy final : public BattlePolicy {
public:
    void Act(UI::UI_Manager& hud, System_Base&, double now) override {
        if (surrendered || now < 30.0) return;
        // Set only when the button accepted the click, so a refused press is repeated on the next
        // frame. RunBattle's message handler does the confirming, and the flag lets it report
        // "surrender" instead of "defeat".
        if (hud.surrenderButton && hud.surrenderButton->Click()) surrendered = true;
    }
};

}  // namespace

std::unique_ptr<BattlePolicy> BattlePolicy::Make(const std::string& name) {
    if (name == "greedy") return std::make_unique<GreedyPolicy>();
    if (name == "idle") return std::make_unique<IdlePolicy>();
    if (name == "surrender") return std::make_unique<SurrenderPolicy>();
    return nullptr;
}

// Asks Make itself, so the accepted names are kept in one place.
bool IsPolicy(const std::string& name) { return BattlePolicy::Make(name) != nullptr; }

}  // namespace Tarnwick::App
