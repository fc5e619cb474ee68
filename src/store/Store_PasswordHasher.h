#pragma once

#include "Store_Options.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

namespace Tarnwick::Store {

// argon2id. With the interactive limits each hash takes about 64 MiB, so only a few run at once.
class PasswordHasher {
public:
    PasswordHasher(int concurrent, HashCost cost = HashCost::Interactive);
    std::string Hash(std::string_view password);
    bool Verify(std::string_view stored, std::string_view password);
    // Checked when the login is unknown, so both failures cost the same.
    bool VerifyDummy(std::string_view password);

private:
    class Slot;
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
    unsigned long long opsLimit_;
    std::size_t memLimit_;
    std::string dummy_;
};

} // namespace Tarnwick::Store
