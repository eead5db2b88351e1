// Small value types shared by the whole engine: vectors, colours, rectangles.
#pragma once

#include <cmath>

namespace xq {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

// Colour with straight (not premultiplied) alpha, components in [0, 1].
struct Colour {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline Colour lerp(const Colour& p, const Colour& q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
            p.a + (q.a - p.a) * t};
}

// Axis-aligned rectangle; y grows upwards in world space. An empty rectangle (no width or no
// height) holds no point, not even its own corner: a tap area of no size takes no tap.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return !(w > 0 && h > 0); }
    bool contains(Vec2 p) const {
        return !empty() && p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    Vec2 centre() const { return {x + w / 2, y + h / 2}; }
    // The part of both (empty when they do not overlap).
    Rect intersect(const Rect& o) const {
        float l = std::fmax(x, o.x), b = std::fmax(y, o.y);
        float r = std::fmin(x + w, o.x + o.w), t = std::fmin(y + h, o.y + o.h);
        return {l, b, std::fmax(0.0f, r - l), std::fmax(0.0f, t - b)};
    }
};

// 2D affine transform of a node into world space (z is carried separately).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx, y' = b x + d y + ty
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine then(const Affine& outer) const {
        return {outer.a * a + outer.c * b,
                outer.b * a + outer.d * b,
                outer.a * c + outer.c * d,
                outer.b * c + outer.d * d,
                outer.a * tx + outer.c * ty + outer.tx,
                outer.b * tx + outer.d * ty + outer.ty};
    }
};

// World units: the camera is this many units across; sprites draw at this many pixels a unit.
inline constexpr float kViewWidth = 10.8f;
inline constexpr float kPixelsPerUnit = 100.0f;
inline constexpr float kDesignHeight = 1920.0f;

}  // namespace xq
