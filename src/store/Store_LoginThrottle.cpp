/*
 * Limits sign-in attempts per login with a lock that doubles and a count that fades with time.
 * Attempt checks the lock, lets the count fade and records the attempt under one mutex, so
 * parallel attempts are counted one after another. The private helpers take no lock themselves and
 * rely on their callers holding it.
 */
#include "Store_LoginThrottle.h"

#include <algorithm>

namespace Tarnwick::Store {

namespace {
constexpr std::size_t MaxEntries = 100000;
}

void LoginThrottle::Decay(Entry& entry, TimePoint now)
{
    if (entry.failures <= 0 || now <= entry.lastFailure)
        return;
    const auto periods = (now - entry.lastFailure) / DecayPeriod;
    if (periods <= 0)
        return;
    entry.failures = static_cast<int>(std::max<long long>(0, entry.failures - static_cast<long long>(periods)));
    // Moves on by whole periods to keep the remainder: 6 failures last touched 40 minutes ago
    // become 4, and 10 minutes already count towards the next step.
    entry.lastFailure += periods * std::chrono::duration_cast<Clock::TimePoint::duration>(DecayPeriod);
}

long long LoginThrottle::Wait(const Entry& entry, TimePoint now)
{
    if (entry.lockedUntil <= now)
        return 0;
    return std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(entry.lockedUntil - now).count());
}

long long LoginThrottle::LockedFor(const std::string& login, TimePoint now)
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(login);
    return found == entries_.end() ? 0 : Wait(found->second, now);
}

long long LoginThrottle::Attempt(const std::string& login, TimePoint now)
{
    std::lock_guard lock(mutex_);
    if (entries_.size() >= MaxEntries)
        Prune(now);
    Entry& entry = entries_[login];
    // Checked before counting, so attempts during a lock neither raise the count nor lengthen the
    // lock.
    if (const long long wait = Wait(entry, now); wait > 0)
        return wait;
    Decay(entry, now);
    ++entry.failures;
    entry.lastFailure = now;
    if (entry.failures > FreeFailures) {
        const int doublings = std::min(entry.failures - FreeFailures - 1, 20);
        // The attempt that sets the lock still returns 0 and goes ahead; the lock holds back the
        // next one.
        entry.lockedUntil = now + std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), MaxLock);
    }
    return 0;
}

void LoginThrottle::Succeeded(const std::string& login)
{
    std::lock_guard lock(mutex_);
    entries_.erase(login);
}

void LoginThrottle::Prune(TimePoint now)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        Decay(it->second, now);
        if (it->second.failures == 0 && it->second.lockedUntil <= now)
            it = entries_.erase(it);
        else
            ++it;
    }
    // Under a flood of distinct logins, forgetting is better than growing without bound.
    if (entries_.size() >= MaxEntries)
        entries_.clear();
}

} // namespace Tarnwick::Store
