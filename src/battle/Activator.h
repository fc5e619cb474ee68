#pragma once
// Wires the scene's debug flag into the hub and keeps the game manager
// enabled exactly while the account service's screens exist.
#include "account/Constants.h"
#include "account/GameManager.h"
#include "platform/Scene.h"

namespace Tarnwick {

class Activator : public Platform::Component {
public:
    bool debugerConstant = false;
    Platform::Ref<GameManager> gameManager;

protected:
    void Awake() override { Oskan::Constants::debugerConstant = debugerConstant; }
    void FixedUpdate() override {
        if (!gameManager)
            if (Platform::GameObject* o = scene().Find("GameManager")) gameManager = o->GetComponent<GameManager>();
        if (GameManager* gm = gameManager.get()) gm->SetEnabled(Oskan::Constants::isActiveCompanents);
    }
};

}  // namespace Tarnwick
