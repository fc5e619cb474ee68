#include "battle/SceneManager.h"

namespace Tarnwick {

void SceneManager::SetKilledUnit(Platform::Transform* killedTransform, const std::string& nameClass) {
    if (oldKilledUnit && oldKilledUnit.get() == killedTransform) return;
    killUnit_ = nameClass;
    oldKilledUnit = killedTransform;
    OnKilledUnit_Event.Raise(nameClass);
}

void SceneManager::SetBuyUnit(const std::string& nameClass) {
    buyUnit_ = nameClass;
    OnBuyUnit_Event.Raise(nameClass);
}

void SceneManager::SendDataBase() {
    // The online match sends base state through the relay; solo battles send nothing.
}

}  // namespace Tarnwick
