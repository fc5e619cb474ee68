#pragma once
// Randomness. Every draw of the game goes through one of these so that a
// seed fixes a headless run.
#include <cstdint>
#include <random>

namespace Tarnwick::Platform {

// The scene's generator.
class Random {
public:
    explicit Random(std::uint32_t seed = 1) : engine_(seed) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }

    // Integer in [min, max): the upper end is excluded. Returns min when the range is empty.
    int Range(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        return std::uniform_int_distribution<int>(min, maxExclusive - 1)(engine_);
    }
    // Integer in [min, max], both ends included.
    int RangeInclusive(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max)(engine_);
    }
    // Float in [min, max], both ends included.
    float Range(float min, float max) {
        if (max <= min) return min;
        return min + (max - min) * Value();
    }
    // Float in [0, 1].
    float Value() {
        return static_cast<float>(engine_() - std::mt19937::min()) /
               static_cast<float>(std::mt19937::max() - std::mt19937::min());
    }

private:
    std::mt19937 engine_;
};

// The platform library's clock-seeded generator: seeded with a clock tick
// count, so two generators made in the same tick draw the same numbers.
class SeededRandom {
public:
    explicit SeededRandom(std::int32_t seed) : engine_(static_cast<std::uint32_t>(seed)) {}
    // Integer in [min, max): the upper end is excluded. Returns min when the range is empty.
    int Next(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        return std::uniform_int_distribution<int>(min, maxExclusive - 1)(engine_);
    }
    double NextDouble() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::minstd_rand engine_;
};

}  // namespace Tarnwick::Platform
