/*
 * Follows the current user's graphics level and switches the camera and the picture to the
 * matching texture. The manager's user event moves the graphics subscription to the new user, and
 * SetUp applies the level already stored there.
 */
#include "menu/UI_RenderTexture_Update.h"

#include "menu/MenuCommon.h"

namespace Tarnwick::UI {

void UI_RenderTexture_Update::Awake() {
    if (!gameManager) gameManager = Menu::FindGameManager(scene());
    if (GameManager* gm = gameManager.get())
        userSubscription_ = gm->OnChgangeCurrentUserEvent.Subscribe(
            [this](const std::shared_ptr<DB::DB_User>& user) { OnChangeUser(user); });
}

void UI_RenderTexture_Update::OnDestroy() {
    userSubscription_.Reset();
    graphicsSubscription_.Reset();
}

void UI_RenderTexture_Update::OnChangeUser(const std::shared_ptr<DB::DB_User>& user) {
    // Dropping the old subscription first keeps the previous user's changes from reaching the
    // camera; a null user leaves none.
    graphicsSubscription_.Reset();
    if (user)
        graphicsSubscription_ =
            user->OnChasngeGraphicsEvent.Subscribe([this](std::int32_t v) { OnChgangeGraphics(v); });
}

void UI_RenderTexture_Update::SetUp() {
    GameManager* gm = gameManager.get();
    if (gm && gm->thisUser) OnChgangeGraphics(gm->thisUser->graphicsValue);
}

void UI_RenderTexture_Update::OnChgangeGraphics(int value) {
    // With three textures, levels 0 to 2 are accepted; others keep the current texture.
    if (value < 0 || value >= static_cast<int>(renderTextures.size())) return;
    renderTexture = renderTextures[static_cast<std::size_t>(value)];
    if (cameraRender) cameraRender->targetTexture = renderTexture;
    if (renderSpriteDummy) renderSpriteDummy->texture = renderTexture.name;
}

}  // namespace Tarnwick::UI
