#pragma once
// Work posted from any thread, run on the main thread when the frame loop
// drains the queue. This is how service completions reach game logic.
#include <functional>
#include <mutex>
#include <vector>

namespace Tarnwick::Platform {

class MainThreadQueue {
public:
    void Post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(fn));
    }

    // Runs what was posted before the call; work posted while draining waits
    // for the next drain so one frame cannot be starved.
    std::size_t Drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& fn : batch) fn();
        return batch.size();
    }

    std::size_t Pending() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace Tarnwick::Platform
