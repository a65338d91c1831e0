#pragma once
// How the tools show each catalogue model, which the host knows only by its hash: a colour of its
// own and a box of its own size, and where that box stands on the ground. The sandbox's window
// (its camera's view, its map and legend) and the layout tool's map take them from here.
#include <array>
#include <cmath>
#include <cstdint>

#include "editor/ObjectTable.h"

namespace looks {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct ModelLook {
    Rgb colour;
    // In world units along the prop's own axes: x across, y its front, z up from its position,
    // which is the middle of its base.
    float width, depth, height;
};

inline constexpr std::array<ModelLook, editor::kModelCount> kModelLooks = {{
    {{230, 80, 70}, 1.6f, 0.8f, 0.8f},
    {{240, 150, 50}, 1.0f, 1.0f, 1.0f},
    {{230, 220, 70}, 2.0f, 0.5f, 1.0f},
    {{140, 220, 70}, 0.4f, 0.4f, 2.0f},
    {{60, 200, 120}, 1.2f, 1.2f, 0.5f},
    {{60, 210, 210}, 3.0f, 0.3f, 1.2f},
    {{70, 150, 240}, 0.8f, 0.8f, 1.6f},
    {{120, 100, 240}, 2.0f, 2.0f, 0.2f},
    {{190, 90, 230}, 1.0f, 0.6f, 0.6f},
    {{240, 90, 180}, 0.6f, 0.6f, 0.9f},
    {{170, 120, 80}, 1.4f, 0.9f, 1.1f},
    {{200, 200, 200}, 2.4f, 1.2f, 1.4f},
    {{120, 160, 120}, 0.9f, 0.9f, 0.3f},
}};
// A model outside the catalogue.
inline constexpr ModelLook kUnknownLook = {{128, 128, 128}, 1.0f, 1.0f, 1.0f};

// The look of a catalogue index; the unknown look outside the catalogue.
inline const ModelLook& LookOfIndex(int index) {
    return editor::InCatalogue(index) ? kModelLooks[index] : kUnknownLook;
}

struct Point {
    float x, y, z;
};

// A vector turned by a unit quaternion (x, y, z, w), as the host turns its props.
inline Point Rotate(const float q[4], Point v) {
    // v + 2w(u x v) + 2u x (u x v), with u the quaternion's vector part.
    auto cross = [](Point a, Point b) {
        return Point{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    Point u{q[0], q[1], q[2]};
    Point t = cross(u, v);
    t = {t.x * 2.0f, t.y * 2.0f, t.z * 2.0f};
    Point c = cross(u, t);
    return {v.x + t.x * q[3] + c.x, v.y + t.y * q[3] + c.y, v.z + t.z * q[3] + c.z};
}

using Rotation = std::array<float, 4>;

// The rotation a prop's quaternion stands for, as a unit quaternion: a saved one may be of any
// length (SAVE writes what it was given), and turned as it is, a long one would stretch the box
// beyond any float. One of length zero, or that is no finite number, stands for none. Measured
// in double, where the squares of any floats fit.
inline Rotation UnitRotation(const float q[4]) {
    double length = std::sqrt(double{q[0]} * q[0] + double{q[1]} * q[1] + double{q[2]} * q[2] +
                              double{q[3]} * q[3]);
    if (!(length > 0.0) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f, 1.0f};
    return {static_cast<float>(q[0] / length), static_cast<float>(q[1] / length),
            static_cast<float>(q[2] / length), static_cast<float>(q[3] / length)};
}

// The corners of the base of a prop's box in the world, in order around it: the box stands on
// the prop's position, `look.width` along the prop's own x axis and `look.depth` along its y
// axis (its front), turned by the rotation its quaternion stands for (UnitRotation).
inline std::array<Point, 4> Footprint(const ModelLook& look, Point position,
                                      const float quaternion[4]) {
    constexpr float sx[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, sy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    Rotation rotation = UnitRotation(quaternion);
    std::array<Point, 4> corners;
    for (int i = 0; i < 4; ++i) {
        Point offset = Rotate(rotation.data(), {sx[i] * look.width, sy[i] * look.depth, 0.0f});
        corners[i] = {position.x + offset.x, position.y + offset.y, position.z + offset.z};
    }
    return corners;
}

}  // namespace looks
