#pragma once
// The loader: in the loader scene it loads the main scene with a progress
// bar; placed in the main scene it brings up the sign-in screen.
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Cursor.h"
#include "platform/Ref.h"
#include "platform/SceneLoader.h"
#include "platform/Widgets.h"

namespace Tarnwick {

class LoadScene : public Platform::Component {
public:
    static constexpr int kMainSceneIndex = 1;

    // The object carrying the game manager, once it exists.
    Platform::Ref<Platform::GameObject> gameManager;
    Platform::Ref<Platform::Image> progressBar;
    Platform::Ref<Platform::Text> progressText;
    bool isStartLoad = false;

    // Engine services given by the scene assembly; either may be absent.
    Platform::SceneLoader* sceneLoader = nullptr;
    Platform::Cursor* cursor = nullptr;

    void Awake() override;
    void Update() override;

    void StartAsync();
    // The loading routine's body for one frame; false once it has ended.
    bool AsyncLoad();

    // "{0:0}%" of a progress fraction.
    static std::string FormatProgress(float progress);

private:
    void ShowProgress(float loaderProgress);
    std::shared_ptr<const Platform::AsyncOperation> operation_;
};

}  // namespace Tarnwick
