// Cost per frame of pending timed calls: the engine's queue against the
// earlier linear form, kept here only for the comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Timers.h"

using namespace Tarnwick::Platform;

namespace {

// The earlier form: one vector, a scan per frame, a linear erase per cancel and per call run.
class LinearTimers {
public:
    TimerId Add(double due, std::function<void()> fn, const Object* owner = nullptr) {
        TimerId id = next_++;
        Timer t{due, id, std::move(fn), {}, owner != nullptr};
        if (owner) t.owner = owner->LifeToken();
        timers_.push_back(std::move(t));
        return id;
    }
    bool Cancel(TimerId id) {
        auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
        if (it == timers_.end()) return false;
        timers_.erase(it);
        return true;
    }
    void RunDue(double now) {
        std::vector<Timer> due;
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->due <= now) {
                due.push_back(std::move(*it));
                it = timers_.erase(it);
            } else {
                ++it;
            }
        }
        std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
            return a.due < b.due || (a.due == b.due && a.id < b.id);
        });
        for (auto& t : due)
            if (!t.hasOwner || !t.owner.expired()) t.fn();
    }
    std::size_t pending() const { return timers_.size(); }

private:
    struct Timer {
        double due;
        TimerId id;
        std::function<void()> fn;
        std::weak_ptr<const void> owner;
        bool hasOwner;
    };
    std::vector<Timer> timers_;
    TimerId next_ = 1;
};

constexpr double kFrame = 0.02;

// N timed calls, each with an owner and its own period between 0.1 and 2 s,
// that request themselves again when they run; each frame also cancels and
// re-requests N/200 of them. The pending count stays N and the calls per
// frame stay about 2.8 % of N.
template <typename Queue>
struct Workload {
    Queue queue;
    std::vector<std::unique_ptr<Object>> owners;
    std::vector<double> periods;
    std::vector<TimerId> ids;
    double now = 0;
    std::size_t nextCancel = 0;
    long long calls = 0, cancels = 0;

    explicit Workload(int n) {
        for (int i = 0; i < n; ++i) {
            const double spread = std::fmod(i * 0.6180339887, 1.0);
            owners.push_back(std::make_unique<Object>());
            periods.push_back(0.1 + 1.9 * spread);
            ids.push_back(0);
            Request(static_cast<std::size_t>(i), periods.back() * std::fmod(i * 0.7548776662, 1.0));
        }
    }
    void Request(std::size_t slot, double delay) {
        ids[slot] = queue.Add(
            now + delay,
            [this, slot] {
                ++calls;
                Request(slot, periods[slot]);
            },
            owners[slot].get());
    }
    void Frame() {
        now += kFrame;
        const std::size_t n = ids.size();
        for (std::size_t k = 0; k < n / 200; ++k) {
            const std::size_t slot = nextCancel;
            nextCancel = (nextCancel + 7919) % n;
            cancels += queue.Cancel(ids[slot]);
            Request(slot, periods[slot]);
        }
        queue.RunDue(now + 1e-9);
    }
};

template <typename Queue>
void PendingTimers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Workload<Queue> w(n);
    for (int i = 0; i < 200; ++i) w.Frame();  // past the first wave
    w.calls = w.cancels = 0;
    for (auto _ : state) w.Frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["pending"] = static_cast<double>(w.queue.pending());
    state.counters["calls_per_frame"] = static_cast<double>(w.calls) / frames;
    state.counters["cancels_per_frame"] = static_cast<double>(w.cancels) / frames;
}

void BM_PendingTimersHeap(benchmark::State& s) { PendingTimers<TimerQueue>(s); }
void BM_PendingTimersLinear(benchmark::State& s) { PendingTimers<LinearTimers>(s); }

}  // namespace

BENCHMARK(BM_PendingTimersHeap)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PendingTimersLinear)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
