/*
 * Builds a fresh scene from registered stages, either in one go in LoadScene or one stage per Step
 * after LoadSceneAsync. The scene under construction stays in pending_ and gets no frames until
 * Step moves it to current_. Each scene is made with the same seed_, so repeated loads begin with
 * the same random state.
 */
#include "platform/SceneLoader.h"

namespace Tarnwick::Platform {

void SceneLoader::Register(int buildIndex, std::string name, std::vector<Stage> stages) {
    builds_[buildIndex] = Build{std::move(name), std::move(stages)};
}

std::unique_ptr<Scene> SceneLoader::NewScene(int buildIndex, const Build& build) const {
    auto scene = std::make_unique<Scene>(build.name, seed_);
    scene->buildIndex = buildIndex;
    scene->SetMainThreadQueue(queue_);
    return scene;
}

Scene* SceneLoader::LoadScene(int buildIndex) {
    auto it = builds_.find(buildIndex);
    if (it == builds_.end()) return nullptr;
    auto scene = NewScene(buildIndex, it->second);
    for (auto& stage : it->second.stages) stage(*scene);
    // A pending load is dropped, and its operation never gets isDone.
    pending_.reset();
    current_ = std::move(scene);
    return current_.get();
}

std::shared_ptr<const AsyncOperation> SceneLoader::LoadSceneAsync(int buildIndex) {
    auto it = builds_.find(buildIndex);
    if (it == builds_.end()) return nullptr;
    auto p = std::make_unique<Pending>();
    p->buildIndex = buildIndex;
    p->scene = NewScene(buildIndex, it->second);
    p->operation = std::make_shared<AsyncOperation>();
    pending_ = std::move(p);
    return pending_->operation;
}

void SceneLoader::Step(float frameTime) {
    if (current_) current_->Step(frameTime);
    if (!pending_) return;
    const auto& stages = builds_.at(pending_->buildIndex).stages;
    auto& op = *pending_->operation;
    if (pending_->nextStage < stages.size()) {
        stages[pending_->nextStage++](*pending_->scene);
        // With three stages progress reads 0.3, 0.6, 0.9, and the fourth Step activates the scene
        // if allowed.
        op.progress = 0.9f * static_cast<float>(pending_->nextStage) / static_cast<float>(stages.size());
        return;
    }
    op.progress = 0.9f;
    if (!op.allowSceneActivation) return;
    // The old scene goes first so that its objects are gone before the new
    // scene's first frame.
    auto next = std::move(pending_);
    current_.reset();
    current_ = std::move(next->scene);
    // next still holds the operation, so op is valid although pending_ is empty.
    op.progress = 1.0f;
    op.isDone = true;
}

}  // namespace Tarnwick::Platform
