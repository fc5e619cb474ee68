#pragma once
// Randomness. Every draw of the game goes through one of these so that a
// seed fixes a headless run. The standard fixes the raw output of its engines
// but not how its distributions map them, which differs between standard
// libraries; ranges are mapped here with our own integer arithmetic so that a
// seed plays the same whichever compiler built the game.
#include <cstdint>
#include <random>

namespace Tarnwick::Platform {

namespace RandomMapping {

// Uniform in [0, n), 1 <= n <= 2^32, from an engine whose outputs are spread
// evenly over [min(), max()]. Draws are combined until they cover n; a combined
// value in the last, incomplete copy of [0, n) is drawn again, so no result is
// more likely than another. Always draws at least once.
template <typename Engine>
std::uint64_t Below(Engine& engine, std::uint64_t n) {
    constexpr std::uint64_t span = std::uint64_t{Engine::max()} - Engine::min() + 1;
    static_assert(span >= (1u << 16) && span <= (std::uint64_t{1} << 32), "two draws must cover 2^32 in 64 bits");
    for (;;) {
        std::uint64_t value = 0, range = 1;
        do {
            value = value * span + (std::uint64_t{engine()} - Engine::min());
            range *= span;
        } while (range < n);
        if (value < range - range % n) return value % n;
    }
}

// Integer in [min, min + n).
template <typename Engine>
int Offset(Engine& engine, int min, std::uint64_t n) {
    return static_cast<int>(std::int64_t{min} + static_cast<std::int64_t>(Below(engine, n)));
}

// The top 24 bits of a 32-bit word as a float in [0, 1], both ends included.
inline float UnitFloat(std::uint32_t word) { return static_cast<float>(word >> 8) / 16777215.0f; }

// min + (max - min) * unit, kept within [min, max]. The product of two floats is
// exact in double, so a fused multiply-add gives the same result as two steps.
inline float Lerp(float min, float max, float unit) {
    const float span = max - min;
    const auto r = static_cast<float>(static_cast<double>(min) + static_cast<double>(span) * unit);
    return r < min ? min : r > max ? max : r;
}

}  // namespace RandomMapping

// The scene's generator.
class Random {
public:
    explicit Random(std::uint32_t seed = 1) : engine_(seed) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }

    // Integer in [min, max): the upper end is excluded. Returns min, without drawing, when the range is empty.
    int Range(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        return RandomMapping::Offset(engine_, min, static_cast<std::uint64_t>(std::int64_t{maxExclusive} - min));
    }
    // Integer in [min, max], both ends included.
    int RangeInclusive(int min, int max) {
        if (max <= min) return min;
        return RandomMapping::Offset(engine_, min, static_cast<std::uint64_t>(std::int64_t{max} - min + 1));
    }
    // Float in [min, max], both ends included.
    float Range(float min, float max) {
        if (max <= min) return min;
        return RandomMapping::Lerp(min, max, Value());
    }
    // Float in [0, 1], from the top 24 bits of one draw.
    float Value() { return RandomMapping::UnitFloat(static_cast<std::uint32_t>(engine_())); }

private:
    std::mt19937 engine_;
};

// The platform library's clock-seeded generator: seeded with a clock tick
// count, so two generators made in the same tick draw the same numbers.
class SeededRandom {
public:
    explicit SeededRandom(std::int32_t seed) : engine_(static_cast<std::uint32_t>(seed)) {}
    // Integer in [min, max): the upper end is excluded. Returns min, without drawing, when the range is empty.
    int Next(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        return RandomMapping::Offset(engine_, min, static_cast<std::uint64_t>(std::int64_t{maxExclusive} - min));
    }
    // Double in [0, 1): one draw over the engine's 2^31 - 2 outputs.
    double NextDouble() {
        return static_cast<double>(engine_() - std::minstd_rand::min()) /
               static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min() + 1);
    }

private:
    std::minstd_rand engine_;
};

}  // namespace Tarnwick::Platform
