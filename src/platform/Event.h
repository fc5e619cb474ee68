#pragma once
// Multicast synchronous events. A raise iterates a snapshot of the listeners
// taken when it begins: listeners added during a raise wait for the next one,
// listeners removed during a raise are skipped.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Tarnwick::Platform {

// Unsubscribes when destroyed or reset. Movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (cancel_) std::exchange(cancel_, nullptr)();
    }
    bool Active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// Groups subscriptions whose lifetime is one owner's.
class Subscriptions {
public:
    void Add(Subscription s) { list_.push_back(std::move(s)); }
    void Clear() { list_.clear(); }
    std::size_t Count() const { return list_.size(); }

private:
    std::vector<Subscription> list_;
};

template <typename... Args>
class Event {
    struct Listener {
        std::uint64_t id;
        std::function<void(Args...)> fn;
        bool alive = true;
    };
    struct State {
        std::vector<std::shared_ptr<Listener>> listeners;
        std::uint64_t nextId = 1;
    };

public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()) {}
    // An event belongs to its owner: a copy of the owner starts without
    // listeners, and assigning to the owner keeps the listeners it has.
    Event(const Event&) : Event() {}
    Event& operator=(const Event&) { return *this; }

    // The token outlives the event safely: it holds only a weak reference.
    [[nodiscard]] Subscription Subscribe(Handler fn) {
        auto l = std::make_shared<Listener>(Listener{state_->nextId++, std::move(fn)});
        state_->listeners.push_back(l);
        std::weak_ptr<State> weak = state_;
        std::uint64_t id = l->id;
        return Subscription([weak, id] {
            if (auto s = weak.lock()) {
                auto& v = s->listeners;
                auto it = std::find_if(v.begin(), v.end(), [id](const auto& x) { return x->id == id; });
                if (it != v.end()) {
                    (*it)->alive = false;
                    v.erase(it);
                }
            }
        });
    }

    void Raise(Args... args) const {
        auto snapshot = state_->listeners;
        for (const auto& l : snapshot) {
            if (l->alive) l->fn(args...);
        }
    }

    std::size_t ListenerCount() const { return state_->listeners.size(); }

private:
    std::shared_ptr<State> state_;
};

}  // namespace Tarnwick::Platform
