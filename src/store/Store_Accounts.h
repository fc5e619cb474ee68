#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Tarnwick::Store {

// argon2id with the interactive limits. Each hash takes about 64 MiB, so only a few run at once.
class PasswordHasher {
public:
    explicit PasswordHasher(int concurrent);
    std::string Hash(std::string_view password);
    bool Verify(std::string_view stored, std::string_view password);
    // Checked when the login is unknown, so both failures cost the same.
    bool VerifyDummy(std::string_view password);

private:
    class Slot;
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
    std::string dummy_;
};

std::string RandomHex(std::size_t bytes);
// Tokens are stored only as this hash.
std::string TokenHash(std::string_view token);
bool IsTokenSyntax(std::string_view token);

// Failed sign-ins per login: the first few are free, then each failure locks the login
// for twice as long as the last (capped). Kept in memory; a restart forgets it.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int FreeFailures = 4;
    static constexpr std::chrono::seconds MaxLock{15 * 60};

    // Seconds until the login may try again; 0 when it may try now.
    long long LockedFor(const std::string& login, Clock::time_point now = Clock::now());
    void Failed(const std::string& login, Clock::time_point now = Clock::now());
    void Succeeded(const std::string& login);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point lockedUntil{};
        Clock::time_point lastFailure{};
    };
    void Prune(Clock::time_point now);

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace Tarnwick::Store
