#pragma once
// Rewarded-video advertisements. The game talks to IAdsService; callbacks are
// delivered on the main thread. LocalAdsService is the stand-in screen used
// on the desktop and headless: a shown placement waits until the player (or
// a test) watches it to the end or skips it.
#include <optional>
#include <string>

#include "Log.h"

namespace Tarnwick::Platform {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class IAdsListener {
public:
    virtual ~IAdsListener() = default;
    virtual void OnAdsReady(const std::string& placementId) = 0;
    virtual void OnAdsDidStart(const std::string& placementId) = 0;
    virtual void OnAdsDidError(const std::string& message) = 0;
    virtual void OnAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

class IAdsService {
public:
    virtual ~IAdsService() = default;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    // One listener; null stops the callbacks.
    virtual void SetListener(IAdsListener* listener) = 0;
    virtual void Show(const std::string& placementId) = 0;
    virtual bool IsInitialized() const = 0;
};

class LocalAdsService final : public IAdsService {
public:
    void Initialize(const std::string& gameId, bool testMode) override;
    void SetListener(IAdsListener* listener) override { listener_ = listener; }
    // Opens the stand-in screen; an error when not initialised or already showing.
    void Show(const std::string& placementId) override;
    bool IsInitialized() const override { return initialized_; }

    // The open screen's placement, if any.
    const std::optional<std::string>& showing() const { return showing_; }
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }
    // Closing the screen: watched to the end or skipped. Nothing without an open screen.
    void WatchToEnd() { Close(ShowResult::Finished); }
    void Skip() { Close(ShowResult::Skipped); }

private:
    void Close(ShowResult result);
    void Error(const std::string& message);

    IAdsListener* listener_ = nullptr;
    bool initialized_ = false;
    bool testMode_ = false;
    std::string gameId_;
    std::optional<std::string> showing_;
};

}  // namespace Tarnwick::Platform
