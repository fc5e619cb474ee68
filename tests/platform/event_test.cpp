/*
 * Checks the order and arguments of delivery through Event and how a Subscription's lifetime
 * controls its listener. Listeners capture locals by reference, so each outcome is read once Raise
 * has returned; two tests change the subscriptions while a Raise is running.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Tarnwick::Platform::Event;
using Tarnwick::Platform::Subscription;

TEST(Event, RaisesInSubscriptionOrderWithArguments) {
    Event<int, std::string> e;
    std::vector<std::string> log;
    auto a = e.Subscribe([&](int v, std::string s) { log.push_back("a" + std::to_string(v) + s); });
    auto b = e.Subscribe([&](int v, std::string s) { log.push_back("b" + std::to_string(v) + s); });
    e.Raise(7, "x");
    EXPECT_EQ(log, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(Event, SubscriptionTokenUnsubscribesWhenDestroyed) {
    Event<> e;
    int calls = 0;
    {
        auto s = e.Subscribe([&] { ++calls; });
        e.Raise();
    }
    e.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.ListenerCount(), 0u);
}

TEST(Event, TokenOutlivingTheEventIsHarmless) {
    Subscription s;
    {
        Event<> e;
        s = e.Subscribe([] {});
    }
    s.Reset();
    EXPECT_FALSE(s.Active());
}

TEST(Event, SubscribeDuringRaiseWaitsForNextRaise) {
    Event<> e;
    int late = 0;
    std::optional<Subscription> added;
    auto first = e.Subscribe([&] {
        // The guard lets only the first Raise subscribe, so the second one counts a single late
        // listener.
        if (!added) added = e.Subscribe([&] { ++late; });
    });
    e.Raise();
    EXPECT_EQ(late, 0);
    e.Raise();
    EXPECT_EQ(late, 1);
}

TEST(Event, UnsubscribeDuringRaiseSkipsTheRemovedListener) {
    Event<> e;
    int second = 0;
    Subscription b;
    // The lambda holds b by reference, so b can be filled in afterwards and is live when Raise
    // reaches a first.
    auto a = e.Subscribe([&] { b.Reset(); });
    b = e.Subscribe([&] { ++second; });
    e.Raise();
    EXPECT_EQ(second, 0);
}
