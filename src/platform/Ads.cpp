/*
 * Keeps at most one placement open and reports its progress to the listener, if one is set; a
 * refused Show sends an error and leaves the open placement as it was.
 */
#include "Ads.h"

namespace Tarnwick::Platform {

void LocalAdsService::Initialize(const std::string& gameId, bool testMode) {
    gameId_ = gameId;
    testMode_ = testMode;
    initialized_ = !gameId.empty();
    if (!initialized_) Error("ads: no game identifier");
}

void LocalAdsService::Show(const std::string& placementId) {
    if (!initialized_) return Error("ads: not initialised");
    if (showing_) return Error("ads: a video is already showing");
    showing_ = placementId;
    if (listener_) {
        listener_->OnAdsReady(placementId);
        listener_->OnAdsDidStart(placementId);
    }
}

void LocalAdsService::Close(ShowResult result) {
    if (!showing_) return;
    // Copied and cleared before the callback, so a listener may call Show again from
    // OnAdsDidFinish.
    std::string placement = *showing_;
    showing_.reset();
    if (listener_) listener_->OnAdsDidFinish(placement, result);
}

void LocalAdsService::Error(const std::string& message) {
    if (listener_) listener_->OnAdsDidError(message);
}

}  // namespace Tarnwick::Platform
