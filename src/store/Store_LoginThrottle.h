#pragma once

#include "Store_Clock.h"

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Tarnwick::Store {

// Sign-in attempts per login: the first few are free, then each one locks the login for twice as
// long as the last (capped). An attempt counts before its password is checked, so a burst of
// concurrent sign-ins cannot try more passwords than the free ones; a success clears the count.
// The count decays by one per DecayPeriod without attempts instead of dropping to zero when the
// longest lock ends. Kept in memory; a restart forgets it.
class LoginThrottle {
public:
    using TimePoint = Clock::TimePoint;
    static constexpr int FreeFailures = 4;
    static constexpr std::chrono::seconds MaxLock{15 * 60};
    static constexpr std::chrono::seconds DecayPeriod{MaxLock};

    // Counts an attempt and returns 0, or returns the seconds the login stays locked (nothing counted).
    long long Attempt(const std::string& login, TimePoint now);
    // Seconds until the login may try again; 0 when it may try now.
    long long LockedFor(const std::string& login, TimePoint now);
    void Succeeded(const std::string& login);

private:
    struct Entry {
        int failures = 0;
        TimePoint lockedUntil{};
        TimePoint lastFailure{};
    };
    static void Decay(Entry& entry, TimePoint now);
    static long long Wait(const Entry& entry, TimePoint now);
    void Prune(TimePoint now);

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace Tarnwick::Store
