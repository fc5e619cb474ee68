/*
 * Hashes and checks passwords with libsodium at a cost chosen at construction, letting a fixed
 * number of threads work at once. Each hash or check first waits for a permit under mutex_, then
 * runs with the mutex released, and returns the permit when its scope ends.
 */
#include "Store_PasswordHasher.h"

#include "Store_Tokens.h"

#include <sodium.h>

#include <stdexcept>

namespace Tarnwick::Store {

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

PasswordHasher::PasswordHasher(int concurrent, HashCost cost) : free_(concurrent)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to initialise");
    const bool minimum = cost == HashCost::Minimum;
    // Both limits must be set before the dummy hash is made, because Hash reads them.
    opsLimit_ = minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    memLimit_ = minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    dummy_ = Hash(RandomHex(16));
}

std::string PasswordHasher::Hash(std::string_view password)
{
    Slot slot(*this);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), opsLimit_, memLimit_) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool PasswordHasher::Verify(std::string_view stored, std::string_view password)
{
    Slot slot(*this);
    // The C function needs a terminating NUL, which a string_view does not promise. The cost is
    // read from the stored text, so hashes made at the other setting still verify.
    const std::string text(stored);
    return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::VerifyDummy(std::string_view password)
{
    // Verify takes the permit; holding another one here would deadlock with a limit of 1.
    Verify(dummy_, password);
    return false;
}

} // namespace Tarnwick::Store
