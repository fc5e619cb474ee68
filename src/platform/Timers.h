#pragma once
// Timed calls, run in order of due time, then of request. The calls due in a
// frame are collected first and each is checked just before it runs, so one
// cancelled by an earlier call of the same frame, or whose owner has gone, is
// dropped. Adding and cancelling cost O(log n), whatever else is pending.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Ref.h"

namespace Tarnwick::Platform {

using TimerId = std::uint64_t;

class TimerQueue {
public:
    TimerId Add(double due, std::function<void()> fn, const Object* owner = nullptr);
    // False when the call has already run, was cancelled or never existed.
    bool Cancel(TimerId id);
    // Runs the calls due at or before now. Calls added meanwhile wait for the next run, even if due.
    void RunDue(double now);
    std::size_t pending() const { return calls_.size(); }

private:
    struct Key {
        double due;
        TimerId id;
    };
    struct Call {
        std::function<void()> fn;
        std::weak_ptr<const void> owner;
        bool hasOwner;
    };
    // Keys of cancelled calls stay in the heap until they surface or the heap is rebuilt.
    void DropCancelledKeys();

    std::vector<Key> heap_;  // min-heap by (due, id)
    std::unordered_map<TimerId, Call> calls_;
    std::vector<Key> due_;
    TimerId nextId_ = 1;
};

}  // namespace Tarnwick::Platform
