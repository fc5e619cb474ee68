#pragma once
// The showcase camera: draws into the render texture of the profile's
// graphics level, which the main menu's picture shows.
#include <memory>
#include <vector>

#include "account/DB_User.h"
#include "account/GameManager.h"
#include "platform/Camera.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"

namespace Tarnwick::UI {

class UI_RenderTexture_Update : public Platform::Component {
public:
    // Found by the object name "GameManager" when not given.
    Platform::Ref<GameManager> gameManager;
    Platform::Ref<Platform::Camera> cameraRender;
    // Index: the profile's graphics level.
    std::vector<Platform::RenderTexture> renderTextures;
    Platform::RenderTexture renderTexture;
    // Handed over by the main menu.
    Platform::Ref<Platform::RawImage> renderSpriteDummy;

    void SetUp();
    void OnChgangeGraphics(int value);
    void OnChangeUser(const std::shared_ptr<DB::DB_User>& user);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Platform::Subscription userSubscription_;
    Platform::Subscription graphicsSubscription_;
};

}  // namespace Tarnwick::UI
