#pragma once
// What bodies need of the scene driver: which side is the local player's,
// the bases of the battle, and the kill report. The battle core implements
// it (SceneManager), so the unit code stays below it.
#include <string>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "units/IUnitOwner.h"

namespace Tarnwick::Platform {
class Transform;
}

namespace Tarnwick::System {

class IBattleReferee : public Platform::Component {
public:
    // Base indexes of the local player and the other side; team number = index + 1.
    virtual int GetPlayerNumber() const = 0;
    virtual int GetEnemyNumber() const = 0;
    // The base at an index; null outside the list.
    virtual IUnitOwner* GetBase(int index) const = 0;
    // One kill is reported once, however many blows land on it.
    virtual void SetKilledUnit(Platform::Transform* killedTransform, const std::string& nameClass) = 0;
};

}  // namespace Tarnwick::System
