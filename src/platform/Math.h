/*
 * Gives the engine its value types for points, rotations, boxes and colours, and the scalar
 * helpers they share. Directions and angles become rotations through LookRotation, AngleAxis and
 * Euler, and eulerAngles goes back by rotating the axes and reading the angles off them. Rotating
 * a vector assumes a unit quaternion, so the interpolating and look-at code normalises what it
 * returns. Slerp and RotateTowards both work out a fraction and leave the blending to
 * SlerpUnclamped. The normalized methods and LookRotation answer near-zero input with a zero
 * vector or the identity instead of dividing by it.
 */
#pragma once
// Vectors and rotations with the engine's conventions: left-handed, y up,
// z forward, angles in degrees, Euler order Z then X then Y.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Tarnwick::Platform {

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1e-6f;
// The lower bound is applied first, so hi wins when the bounds are crossed: Clamp(5, 10, 3) gives
// 3.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
// The fraction is clamped, so the result stays between the ends: Lerp(10, 20, 1.5) gives 20.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Returns the target itself once it is in reach, so repeated calls end exactly on it. Steps of 3
// from 0 to 10 give 3, 6, 9, 10.
inline float MoveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Rounds halves to even, as the designers' rounding does.
inline float Round(float v) { return std::nearbyint(v); }
// Under the default floating-point rounding mode 2.5 gives 2 and 3.5 gives 4. The rounded value
// must fit an int.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
}  // namespace Mathf

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 down() { return {0, -1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 back() { return {0, 0, -1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 left() { return {-1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // A length of 1e-5 or less gives the zero vector, which LookRotation uses to detect a missing
    // direction.
    Vec3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : zero();
    }
    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of arguments sets the sign: Cross(up, forward) is (1, 0, 0), which is right, and
    // swapping them gives left.
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
    static Vec3 Min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
    static Vec3 Max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
    static Vec3 MoveTowards(Vec3 cur, Vec3 target, float maxDelta) {
        Vec3 d = target - cur;
        float m = d.magnitude();
        // The second test keeps a near-zero length out of the division below, even when maxDelta
        // is negative.
        if (m <= maxDelta || m < Mathf::Epsilon) return target;
        return cur + d / m * maxDelta;
    }
};
inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// For a unit quaternion x, y, z are the axis times the sine of half the angle, and w is the cosine
// of that half. Negating all four numbers leaves the rotation unchanged, which Angle and
// SlerpUnclamped allow for.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat identity() { return {0, 0, 0, 1}; }

    // The right-hand factor acts first: (a * b) * v equals a * (b * v).
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates without building a matrix and holds only for a unit quaternion. For 90 degrees
    // around y and v = forward, t is (1.414, 0, 0), and the sum (0, 0, 1) + (1, 0, 0) + (0, 0, -1)
    // is right.
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * w + Vec3::Cross(u, t);
    }
    // Compares the stored numbers, so q and -q differ here although they rotate alike; Angle
    // treats them as equal.
    constexpr bool operator==(const Quat&) const = default;
    // This is the inverse rotation only while the quaternion has unit length.
    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
    static constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    Quat normalized() const {
        float m = std::sqrt(Dot(*this, *this));
        return m > Mathf::Epsilon ? Quat{x / m, y / m, z / m, w / m} : identity();
    }
    // 90 degrees around y halves to 45, which gives (0, 0.707, 0, 0.707).
    static Quat AngleAxis(float degrees, Vec3 axis) {
        Vec3 a = axis.normalized();
        float h = degrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Rotates z degrees around z, then x around x, then y around y.
    static Quat Euler(float ex, float ey, float ez) {
        return AngleAxis(ey, Vec3::up()) * AngleAxis(ex, Vec3::right()) * AngleAxis(ez, Vec3::forward());
    }
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    Vec3 eulerAngles() const;
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::up());
    static float Angle(Quat a, Quat b) {
        // The absolute value picks the shorter of the two equivalent turns, and the limit of 1
        // keeps rounding from handing acos a value outside its range.
        float d = std::min(std::fabs(Dot(a, b)), 1.0f);
        // Turns below about 0.16 degrees count as none, since acos is imprecise this close to 1.
        return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
    }
    static Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quat SlerpUnclamped(Quat a, Quat b, float t);
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
        float angle = Angle(from, to);
        // Avoids dividing by a zero angle and lands exactly on the goal. Otherwise a 90 degree
        // turn with maxDegrees 30 blends by a third.
        if (angle < Mathf::Epsilon) return to;
        return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
    }
};

inline Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) {
    float d = Dot(a, b);
    // Flips one end when the two lie on opposite sides, so the blend takes the short way round.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // Below about 3.6 degrees of turn sin(th) gets too small to divide by, so a straight blend is
    // normalised instead.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

inline Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrMagnitude() < Mathf::Epsilon) return identity();
    Vec3 r = Vec3::Cross(up, f);
    // Looking along up leaves no sideways direction. With the default up, forward = (0, 1, 0) then
    // takes r = (-1, 0, 0) from the z axis.
    if (r.sqrMagnitude() < Mathf::Epsilon) r = Vec3::Cross(Vec3::forward(), f);
    r = r.normalized();
    Vec3 u = Vec3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch computes one component from a square root and divides by four times that
    // component. Choosing by the trace or the largest diagonal entry keeps the divisor away from
    // zero. No rotation has tr = 3, so s = 4 and w = 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

inline Vec3 Quat::eulerAngles() const {
    // Inverse of Euler(): q = Ry * Rx * Rz.
    Vec3 f = (*this) * Vec3::forward();
    Vec3 u = (*this) * Vec3::up();
    // Only the x turn tilts forward up or down, so f.y is -sin(ex); the clamp absorbs rounding
    // beyond 1.
    float ex = std::asin(Mathf::Clamp(-f.y, -1.0f, 1.0f));
    float ey = std::atan2(f.x, f.z);
    Vec3 r = (*this) * Vec3::right();
    // r.y and u.y are sin(ez) and cos(ez), both scaled by cos(ex), and atan2 cancels the common
    // factor.
    float ez = std::atan2(r.y, u.y);
    // Brings angles into 0 to 360, so a pitch of -10 is reported as 350.
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        return deg < 0 ? deg + 360.0f : deg;
    };
    return {wrap(ex * Mathf::Rad2Deg), wrap(ey * Mathf::Rad2Deg), wrap(ez * Mathf::Rad2Deg)};
}

// Axis-aligned box in world space.
struct Bounds {
    // Both tests below expect min to be no greater than max on each axis, and count touching faces
    // as inside.
    Vec3 min, max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
    bool Contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
};

}  // namespace Tarnwick::Platform

namespace Tarnwick::Platform {
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
};
}  // namespace Tarnwick::Platform
