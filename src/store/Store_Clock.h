#pragma once

#include <chrono>
#include <cstdint>

namespace Tarnwick::Store {

// Where the store's rules read the time: token expiry, the sign-in throttle and the sweeps.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
    std::int64_t UnixSeconds() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
    }
};

class SystemClock final : public Clock {
public:
    TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

} // namespace Tarnwick::Store
