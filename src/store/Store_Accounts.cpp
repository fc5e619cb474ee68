/*
 * Covers sign-in: password hashing with a fixed number of parallel runs, random hex strings, token
 * digests, and a per-login lockout held in memory. Hashing and verifying both wait for a permit
 * and give it back on scope exit, so callers beyond the limit queue up instead of failing. The
 * lockout is driven from outside: a caller asks for the remaining wait, then reports failure or
 * success, and each of these calls takes the throttle's own mutex.
 */
#include "Store_Accounts.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace Tarnwick::Store {

// Holds one hashing permit for its lifetime, so an exception thrown while hashing still returns
// it.
class PasswordHasher::Slot {
public:
    explicit Slot(PasswordHasher& owner) : owner_(owner)
    {
        std::unique_lock lock(owner_.mutex_);
        owner_.freed_.wait(lock, [this] { return owner_.free_ > 0; });
        --owner_.free_;
    }
    ~Slot()
    {
        {
            std::lock_guard lock(owner_.mutex_);
            ++owner_.free_;
        }
        owner_.freed_.notify_one();
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

private:
    PasswordHasher& owner_;
};

PasswordHasher::PasswordHasher(int concurrent) : free_(concurrent)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to initialise");
    // Hash takes a permit itself, so concurrent must be at least 1 or this constructor waits
    // forever. libsodium has to be initialised before this line.
    dummy_ = Hash(RandomHex(16));
}

std::string PasswordHasher::Hash(std::string_view password)
{
    Slot slot(*this);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool PasswordHasher::Verify(std::string_view stored, std::string_view password)
{
    Slot slot(*this);
    const std::string text(stored);
    return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::VerifyDummy(std::string_view password)
{
    Verify(dummy_, password);
    return false;
}

std::string RandomHex(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a terminating NUL, so 16 bytes need room for 33 characters;
    // pop_back then leaves 32.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

std::string TokenHash(std::string_view token)
{
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    // The digest is raw bytes and may contain NULs, so the length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool IsTokenSyntax(std::string_view token)
{
    if (token.size() != 64)
        return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

long long LoginThrottle::LockedFor(const std::string& login, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    auto found = entries_.find(login);
    if (found == entries_.end() || found->second.lockedUntil <= now)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::seconds>(found->second.lockedUntil - now);
    return std::max<long long>(1, left.count());
}

void LoginThrottle::Failed(const std::string& login, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    // Pruning comes before the lookup because it can erase entries, which would leave the
    // reference below dangling.
    if (entries_.size() >= 100000)
        Prune(now);
    Entry& entry = entries_[login];
    // A login left alone for the longest lock starts over.
    if (entry.failures > 0 && now - entry.lastFailure > MaxLock)
        entry = Entry{};
    ++entry.failures;
    entry.lastFailure = now;
    if (entry.failures > FreeFailures) {
        // The fifth failure locks for 1 second, the sixth for 2 and the fourteenth for 512; the
        // fifteenth would give 1024 and is cut to 900. The limit of 20 keeps the shift within
        // range.
        const int doublings = std::min(entry.failures - FreeFailures - 1, 20);
        auto lock = std::chrono::seconds(1LL << doublings);
        if (lock > MaxLock)
            lock = MaxLock;
        entry.lockedUntil = now + lock;
    }
}

void LoginThrottle::Succeeded(const std::string& login)
{
    std::lock_guard lock(mutex_);
    entries_.erase(login);
}

void LoginThrottle::Prune(Clock::time_point now)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Drops only entries that Failed would reset anyway, so no count that still matters is
        // lost here.
        if (it->second.lockedUntil <= now && now - it->second.lastFailure > MaxLock)
            it = entries_.erase(it);
        else
            ++it;
    }
    // Under a flood of distinct logins, forgetting is better than growing without bound.
    if (entries_.size() >= 100000)
        entries_.clear();
}

} // namespace Tarnwick::Store
