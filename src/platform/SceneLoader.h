#pragma once
// Scenes by build index. A scene is described by its build stages; an
// asynchronous load runs one stage per frame into a new scene that is not yet
// stepped, then replaces the current scene at the end of a frame.
//
// Progress follows the engine convention: stages done / stages × 0.9 while
// building, 0.9 once built and waiting for activation, 1 when active.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainThreadQueue.h"
#include "platform/Scene.h"

namespace Tarnwick::Platform {

struct AsyncOperation {
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
};

class SceneLoader {
public:
    using Stage = std::function<void(Scene&)>;

    explicit SceneLoader(MainThreadQueue* queue = nullptr, std::uint32_t seed = 1) : queue_(queue), seed_(seed) {}

    void Register(int buildIndex, std::string name, std::vector<Stage> stages);
    bool Has(int buildIndex) const { return builds_.count(buildIndex) > 0; }

    // Builds the scene at once and makes it current; null for an unknown index.
    Scene* LoadScene(int buildIndex);
    // Starts building; null for an unknown index. A second request while one
    // is pending replaces it.
    std::shared_ptr<const AsyncOperation> LoadSceneAsync(int buildIndex);

    Scene* current() const { return current_.get(); }
    bool loading() const { return pending_ != nullptr; }

    // One frame: the current scene steps, then the pending load advances one
    // stage, or becomes the current scene once built.
    void Step(float frameTime = 0.02f);

private:
    struct Build {
        std::string name;
        std::vector<Stage> stages;
    };
    struct Pending {
        int buildIndex = 0;
        std::unique_ptr<Scene> scene;
        std::size_t nextStage = 0;
        std::shared_ptr<AsyncOperation> operation;
    };
    std::unique_ptr<Scene> NewScene(int buildIndex, const Build& build) const;

    MainThreadQueue* queue_;
    std::uint32_t seed_;
    std::map<int, Build> builds_;
    std::unique_ptr<Scene> current_;
    std::unique_ptr<Pending> pending_;
};

}  // namespace Tarnwick::Platform
