#include "Timers.h"

#include <algorithm>

namespace Tarnwick::Platform {

namespace {
// std::push_heap keeps the greatest on top; this order puts the earliest there.
struct Later {
    template <typename K>
    bool operator()(const K& a, const K& b) const {
        return a.due > b.due || (a.due == b.due && a.id > b.id);
    }
};
}  // namespace

TimerId TimerQueue::Add(double due, std::function<void()> fn, const Object* owner) {
    const TimerId id = nextId_++;
    Call call{std::move(fn), {}, owner != nullptr};
    if (owner) call.owner = owner->LifeToken();
    calls_.emplace(id, std::move(call));
    heap_.push_back({due, id});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
    return id;
}

bool TimerQueue::Cancel(TimerId id) {
    if (calls_.erase(id) == 0) return false;
    if (heap_.size() > 2 * calls_.size() + 64) DropCancelledKeys();
    return true;
}

void TimerQueue::DropCancelledKeys() {
    heap_.erase(std::remove_if(heap_.begin(), heap_.end(), [this](const Key& k) { return !calls_.count(k.id); }),
                heap_.end());
    std::make_heap(heap_.begin(), heap_.end(), Later{});
}

void TimerQueue::RunDue(double now) {
    // A call may run the queue again (a nested frame): each run keeps its own list.
    std::vector<Key> due = std::move(due_);
    due.clear();
    while (!heap_.empty() && heap_.front().due <= now) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        due.push_back(heap_.back());
        heap_.pop_back();
    }
    for (const Key& k : due) {
        auto it = calls_.find(k.id);
        if (it == calls_.end()) continue;  // cancelled
        // Out of the table before it runs, so the call may cancel itself or add more.
        Call call = std::move(it->second);
        calls_.erase(it);
        if (!call.hasOwner || !call.owner.expired()) call.fn();
    }
    if (due.capacity() > due_.capacity()) due_ = std::move(due);
}

}  // namespace Tarnwick::Platform
