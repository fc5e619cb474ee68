/*
 * Takes the player from the loader scene to the sign-in screen. Without a game manager object in
 * the scene, Awake hides the cursor and schedules StartAsync, which runs AsyncLoad as a routine
 * that moves the bar until the main scene is loaded. With one present, Update opens the
 * authorization menu instead. The flag isStartLoad keeps the two roles apart: once a load has
 * begun, Update leaves the menu and the cursor alone.
 */
#include "account/LoadScene.h"

#include <cmath>

#include "account/Constants.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace Tarnwick {

namespace {
constexpr const char* kGameManagerName = "GameManager";
}

void LoadScene::Awake() {
    if (scene().Find(kGameManagerName) || isStartLoad) return;
    if (cursor) {
        cursor->visible = false;
        cursor->lockState = Platform::CursorLockMode::Locked;
    }
    scene().Invoke([this] { StartAsync(); }, 0.3f, this);
}

void LoadScene::StartAsync() {
    // Checked again because a manager may have appeared during the 0.3 s since Awake.
    if (scene().Find(kGameManagerName)) return;
    scene().StartRoutine([this] { return AsyncLoad(); }, this);
}

bool LoadScene::AsyncLoad() {
    if (!operation_) {
        // The flag is set before the loader is asked, so a second routine ends here and a failed
        // load is not tried again.
        if (isStartLoad) return false;
        isStartLoad = true;
        if (!sceneLoader || !(operation_ = sceneLoader->LoadSceneAsync(kMainSceneIndex))) {
            Platform::Log::Error("LoadScene: the main scene cannot be loaded");
            return false;
        }
    }
    if (operation_->isDone) return false;
    ShowProgress(operation_->progress);
    return true;
}

void LoadScene::ShowProgress(float loaderProgress) {
    // 0.9 means built and waiting for activation: that is a full bar.
    const float progress = loaderProgress / 0.9f;
    // A loader progress of 0.45 fills half the bar and reads "50%".
    if (auto* bar = progressBar.get()) bar->SetFillAmount(progress);
    if (auto* text = progressText.get()) text->text = FormatProgress(progress);
}

std::string LoadScene::FormatProgress(float progress) {
    // Whole per cent, halves away from zero as the "0" format does.
    return std::to_string(static_cast<long long>(std::round(static_cast<double>(progress) * 100.0))) + "%";
}

void LoadScene::Update() {
    auto* managerObject = scene().Find(kGameManagerName);
    if (!managerObject) return;
    // The first frame that finds the manager only stores it; the menu waits for a later frame.
    if (!gameManager) {
        gameManager = managerObject;
        return;
    }
    if (isStartLoad) return;
    Oskan::Constants::SetMenuState(Oskan::MenuState::Authorization, true);
    if (cursor) {
        cursor->visible = true;
        cursor->lockState = Platform::CursorLockMode::None;
    }
}

}  // namespace Tarnwick
