#pragma once
// Physics layers: 0..31, one bit each in layer masks and the collision matrix.
#include <stdexcept>
#include <string>

namespace Tarnwick::Platform {

inline constexpr int kLayerCount = 32;

// A layer outside 0..31 is refused with std::out_of_range, wherever it is set.
inline int CheckedLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount)
        throw std::out_of_range("physics layer " + std::to_string(layer) + " is outside 0..31");
    return layer;
}

// An object's layer: reads as an int; a refused assignment keeps the layer it had.
class PhysicsLayer {
public:
    constexpr PhysicsLayer() = default;
    PhysicsLayer(int layer) : value_(CheckedLayer(layer)) {}
    PhysicsLayer& operator=(int layer) {
        value_ = CheckedLayer(layer);
        return *this;
    }
    constexpr operator int() const { return value_; }

private:
    int value_ = 0;
};

}  // namespace Tarnwick::Platform
