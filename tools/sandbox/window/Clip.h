#pragma once
// Lines and triangles cut to a box before they are painted. A picture of hostile numbers (a prop
// 1e20 from its neighbour, a camera zoomed to infinity) would otherwise hand a painter corners
// billions of pixels away, or no numbers at all, and a painter's integer arithmetic overflows on
// those: SDL's software renderer writes outside its surface. Cut to the box, every corner handed
// on is a finite number within it; a piece with a corner that is no finite number is dropped.
// In double, and every cut reckoned from the end that lies inside.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace sandbox::window {

struct Point2 {
    double x, y;
};

inline bool Finite(Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The box [left, right] x [top, bottom].
struct ClipBox {
    double left, top, right, bottom;
};

inline Point2 InsideOf(Point2 p, const ClipBox& box) {
    return {std::clamp(p.x, box.left, box.right), std::clamp(p.y, box.top, box.bottom)};
}

// Where the line from `inside` to `outside` crosses a side, given how far inside each end lies
// (`in` >= 0 > `out`): reckoned from the end inside, so that one far off is no matter.
inline Point2 CutAt(Point2 inside, Point2 outside, double in, double out) {
    double t = in / (in - out);
    return {inside.x + (outside.x - inside.x) * t, inside.y + (outside.y - inside.y) * t};
}

// Cuts the line a-b to the box; false when no part of it lies inside or an end is no finite
// number. An end outside is moved onto each side it lies beyond in turn, along the line from the
// other end (Cohen and Sutherland's cut): far off, a cut reckoned from the end itself would lose
// the line in rounding.
inline bool ClipSegment(Point2& a, Point2& b, const ClipBox& box) {
    if (!Finite(a) || !Finite(b)) return false;
    auto outside = [&](Point2 p) {
        return (p.x < box.left ? 1 : 0) | (p.x > box.right ? 2 : 0) | (p.y < box.top ? 4 : 0) |
               (p.y > box.bottom ? 8 : 0);
    };
    for (int cut = 0; cut < 8; ++cut) {
        int sidesOfA = outside(a), sidesOfB = outside(b);
        if ((sidesOfA | sidesOfB) == 0) return true;
        if (sidesOfA & sidesOfB) return false;  // both beyond one side
        bool moveA = sidesOfA != 0;
        Point2& end = moveA ? a : b;
        Point2 other = moveA ? b : a;
        int sides = moveA ? sidesOfA : sidesOfB;
        if (sides & 1) {
            end = CutAt(other, end, other.x - box.left, end.x - box.left);
            end.x = box.left;
        } else if (sides & 2) {
            end = CutAt(other, end, box.right - other.x, box.right - end.x);
            end.x = box.right;
        } else if (sides & 4) {
            end = CutAt(other, end, other.y - box.top, end.y - box.top);
            end.y = box.top;
        } else {
            end = CutAt(other, end, box.bottom - other.y, box.bottom - end.y);
            end.y = box.bottom;
        }
    }
    // Rounding left an end a hair outside: it lies on the side all the same.
    a = InsideOf(a, box);
    b = InsideOf(b, box);
    return true;
}

// A triangle cut to the box: a convex polygon of up to seven corners, in order.
struct ClippedPolygon {
    std::array<Point2, 7> corners;
    size_t count = 0;
};

// Cuts the triangle to the box, one side of the box at a time; an empty result when nothing of
// it lies inside or a corner is no finite number.
inline ClippedPolygon ClipTriangle(Point2 a, Point2 b, Point2 c, const ClipBox& box) {
    ClippedPolygon polygon;
    if (!Finite(a) || !Finite(b) || !Finite(c)) return polygon;
    polygon.corners[0] = a;
    polygon.corners[1] = b;
    polygon.corners[2] = c;
    polygon.count = 3;
    // Each side as "how far inside": a corner is kept where that is not negative.
    const auto sides = std::array{
        +[](Point2 p, const ClipBox& box) { return p.x - box.left; },
        +[](Point2 p, const ClipBox& box) { return box.right - p.x; },
        +[](Point2 p, const ClipBox& box) { return p.y - box.top; },
        +[](Point2 p, const ClipBox& box) { return box.bottom - p.y; },
    };
    for (auto inside : sides) {
        ClippedPolygon cut;
        for (size_t i = 0; i < polygon.count; ++i) {
            Point2 p = polygon.corners[i], q = polygon.corners[(i + 1) % polygon.count];
            double dp = inside(p, box), dq = inside(q, box);
            if (dp >= 0) cut.corners[cut.count++] = p;
            if (dp >= 0 && dq < 0) cut.corners[cut.count++] = CutAt(p, q, dp, dq);
            if (dp < 0 && dq >= 0) cut.corners[cut.count++] = CutAt(q, p, dq, dp);
        }
        polygon = cut;
        if (polygon.count < 3) return {};
    }
    for (size_t i = 0; i < polygon.count; ++i)
        polygon.corners[i] = InsideOf(polygon.corners[i], box);
    return polygon;
}

}  // namespace sandbox::window
