#pragma once
// Column-major 4x4 matrices for the GPU, built from the engine's left-handed
// poses (x right, y up, z forward).
#include <cmath>

#include "platform/Math.h"

namespace Tarnwick::Render {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    static Mat4 TRS(Platform::Vec3 t, Platform::Quat q, Platform::Vec3 s) {
        Mat4 r;
        Platform::Vec3 cx = q * Platform::Vec3{s.x, 0, 0};
        Platform::Vec3 cy = q * Platform::Vec3{0, s.y, 0};
        Platform::Vec3 cz = q * Platform::Vec3{0, 0, s.z};
        r.m[0] = cx.x; r.m[1] = cx.y; r.m[2] = cx.z; r.m[3] = 0;
        r.m[4] = cy.x; r.m[5] = cy.y; r.m[6] = cy.z; r.m[7] = 0;
        r.m[8] = cz.x; r.m[9] = cz.y; r.m[10] = cz.z; r.m[11] = 0;
        r.m[12] = t.x; r.m[13] = t.y; r.m[14] = t.z; r.m[15] = 1;
        return r;
    }
    // World to camera space of a camera at position p with rotation q.
    static Mat4 View(Platform::Vec3 p, Platform::Quat q) {
        Platform::Quat inv = q.conjugate();
        Mat4 r = TRS({}, inv, Platform::Vec3::one());
        Platform::Vec3 t = inv * (-p);
        r.m[12] = t.x; r.m[13] = t.y; r.m[14] = t.z;
        return r;
    }
    // Left-handed perspective to OpenGL clip space (depth -1 at near, 1 at far).
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
        Mat4 r;
        float f = 1.0f / std::tan(fovYDegrees * Platform::Mathf::Deg2Rad * 0.5f);
        for (float& v : r.m) v = 0;
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        r.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
        r.at(2, 3) = -2.0f * farZ * nearZ / (farZ - nearZ);
        r.at(3, 2) = 1;
        return r;
    }
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
                r.at(row, c) = s;
            }
        return r;
    }
    // (x, y, z, w) = M * (v, 1)
    void Apply(Platform::Vec3 v, float out[4]) const {
        for (int row = 0; row < 4; ++row) out[row] = at(row, 0) * v.x + at(row, 1) * v.y + at(row, 2) * v.z + at(row, 3);
    }
};

}  // namespace Tarnwick::Render
