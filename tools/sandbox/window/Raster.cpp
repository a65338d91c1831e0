#include "tools/sandbox/window/Raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "tools/sandbox/window/Clip.h"

namespace sandbox::window {

namespace {

constexpr size_t kMostCorners = 8;

// The first pixel whose centre lies at or after `edge`: the ceiling of edge - 0.5, without the
// library call std::ceil is here. `edge` lies within the raster, give or take a pixel.
int FirstCentreAt(float edge) {
    float v = edge - 0.5f;
    int i = static_cast<int>(v);  // toward zero
    return i + (static_cast<float>(i) < v ? 1 : 0);
}

// A corner's coordinate at the whole pixel below it, as SDL's software renderer takes its
// triangles' corners; far off the picture it stays far off.
float Whole(float v) {
    v = std::clamp(v, -1e8f, 1e8f);
    int i = static_cast<int>(v);  // toward zero
    return static_cast<float>(static_cast<float>(i) > v ? i - 1 : i);
}

// The edges of a convex polygon, each ready to give where it crosses a row's centre: the rows
// it spans, its x at its top and how x moves down a row.
struct Edges {
    struct Edge {
        float top, bottom, x, slope;
        int from, to;  // its corners, `from` the upper
    };
    std::array<Edge, kMostCorners> edges;
    size_t count = 0;
    int firstRow = 0, lastRow = 0;  // the rows whose centres lie within the polygon

    template <typename At>
    Edges(size_t corners, const At& at, int height) {
        float top = Whole(at(0).y), bottom = top;
        for (size_t i = 0; i < corners; ++i) {
            size_t j = (i + 1) % corners;
            SDL_FPoint a = {Whole(at(i).x), Whole(at(i).y)}, b = {Whole(at(j).x), Whole(at(j).y)};
            top = std::min(top, a.y);
            bottom = std::max(bottom, a.y);
            if (a.y == b.y) continue;
            int from = static_cast<int>(i), to = static_cast<int>(j);
            if (b.y < a.y) {
                std::swap(a, b);
                std::swap(from, to);
            }
            edges[count++] = {a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y), from, to};
        }
        firstRow = std::max(0, FirstCentreAt(std::max(top, -1.0f)));
        lastRow = std::min(height, FirstCentreAt(std::min(bottom, height + 1.0f)));
    }
};

// Where a row's centre y crosses the polygon: its leftmost and rightmost crossings and their
// edges.
struct Crossing {
    float left = 0, right = 0;
    const Edges::Edge* leftEdge = nullptr;
    const Edges::Edge* rightEdge = nullptr;
};

Crossing CrossRow(const Edges& edges, float y) {
    Crossing crossing;
    for (size_t i = 0; i < edges.count; ++i) {
        const Edges::Edge& edge = edges.edges[i];
        if (y < edge.top || y >= edge.bottom) continue;
        float x = edge.x + (y - edge.top) * edge.slope;
        if (!crossing.leftEdge || x < crossing.left) {
            crossing.left = x;
            crossing.leftEdge = &edge;
        }
        if (!crossing.rightEdge || x > crossing.right) {
            crossing.right = x;
            crossing.rightEdge = &edge;
        }
    }
    return crossing;
}

// One colour over `count` pixels from `from`: the C library's wide-character fill sets 32-bit
// words many at a time, where a loop of single stores sets one.
void FillSpan(uint32_t* from, int count, uint32_t colour) {
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    if (count > 0) {
        std::wmemset(reinterpret_cast<wchar_t*>(from), static_cast<wchar_t>(colour),
                     static_cast<size_t>(count));
    }
}

struct Rgb {
    float r, g, b;
};
Rgb Mixed(SDL_Color a, SDL_Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
uint32_t Packed(Rgb c) {
    auto channel = [](float v) {
        return static_cast<uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
    };
    return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// Whether every corner is a finite point: one that is no number has no place to be painted at.
template <typename At>
bool AllFinite(size_t count, const At& at) {
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(at(i).x) || !std::isfinite(at(i).y)) return false;
    }
    return true;
}

// FirstCentreAt for a crossing of a row, kept within the row: the span from one crossing's to
// the other's is what is painted.
int SpanStart(float crossing, int width) {
    return FirstCentreAt(std::clamp(crossing, 0.0f, static_cast<float>(width)));
}

}  // namespace

void Raster::FillConvex(const SDL_FPoint* corners, size_t count, SDL_Color colour) {
    auto at = [&](size_t i) { return corners[i]; };
    if (count < 3 || count > kMostCorners || !AllFinite(count, at)) return;
    Edges edges(count, at, height_);
    uint32_t packed = Pack({colour.r, colour.g, colour.b, 255});
    for (int y = edges.firstRow; y < edges.lastRow; ++y) {
        Crossing row = CrossRow(edges, y + 0.5f);
        if (!row.leftEdge) continue;
        int from = SpanStart(row.left, width_), to = SpanStart(row.right, width_);
        FillSpan(Row(y) + from, to - from, packed);
    }
}

void Raster::FillShaded(const SDL_Vertex* corners, size_t count) {
    auto at = [&](size_t i) { return corners[i].position; };
    if (count < 3 || count > kMostCorners || !AllFinite(count, at)) return;
    Edges edges(count, at, height_);
    // The colour where an edge crosses row centre y.
    auto colourOn = [&](const Edges::Edge& edge, float y) {
        float t = (y - edge.top) / (edge.bottom - edge.top);
        return Mixed(corners[edge.from].color, corners[edge.to].color, t);
    };
    // Across a span in 16.16 fixed point, rounded; a sliver narrower than a pixel can make a
    // step too steep for 32 bits, which is cut to a quarter of the range: over the one pixel
    // such a sliver covers it is a colour all the same, and no sum of two overflows.
    auto fixed = [](float v) {
        constexpr float kMost = 1 << 30;
        return static_cast<int32_t>(std::clamp(v * 65536.0f, -kMost, kMost));
    };
    auto channel = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v >> 16, 0, 255)); };
    for (int y = edges.firstRow; y < edges.lastRow; ++y) {
        float centre = y + 0.5f;
        Crossing row = CrossRow(edges, centre);
        if (!row.leftEdge) continue;
        int from = SpanStart(row.left, width_), to = SpanStart(row.right, width_);
        if (from >= to) continue;
        Rgb left = colourOn(*row.leftEdge, centre), right = colourOn(*row.rightEdge, centre);
        float span = std::max(row.right - row.left, 1e-6f);
        Rgb step{(right.r - left.r) / span, (right.g - left.g) / span, (right.b - left.b) / span};
        float d = from + 0.5f - row.left;
        int32_t r = fixed(left.r + 0.5f + step.r * d), dr = fixed(step.r);
        int32_t g = fixed(left.g + 0.5f + step.g * d), dg = fixed(step.g);
        int32_t b = fixed(left.b + 0.5f + step.b * d), db = fixed(step.b);
        uint32_t* pixel = Row(y) + from;
        for (int x = from; x < to; ++x, r += dr, g += dg, b += db) {
            *pixel++ = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
}

void Raster::Blend(int x, int y, uint32_t colour, uint32_t alpha) {
    uint32_t& pixel = Row(y)[x];
    if (alpha >= 255) {
        pixel = colour;
        return;
    }
    // Red and blue side by side in one word, then green: x / 255 as (x + 1 + x / 256) / 256.
    uint32_t keep = 255 - alpha;
    uint32_t rb = (colour & 0xFF00FFu) * alpha + (pixel & 0xFF00FFu) * keep + 0x800080u;
    uint32_t g = (colour & 0xFF00u) * alpha + (pixel & 0xFF00u) * keep + 0x8000u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
    pixel = 0xFF000000u | rb | g;
}

void Raster::Line(SDL_FPoint from, SDL_FPoint to, SDL_Color colour) {
    // Cut to the pixels, [0, width) x [0, height): the walk below takes no step outside them.
    Point2 a{from.x, from.y}, b{to.x, to.y};
    if (!ClipSegment(a, b, {0.0, 0.0, width_ - 1e-3, height_ - 1e-3})) return;
    int x0 = static_cast<int>(a.x), y0 = static_cast<int>(a.y);
    int x1 = static_cast<int>(b.x), y1 = static_cast<int>(b.y);
    uint32_t packed = Pack({colour.r, colour.g, colour.b, 255});
    // Bresenham's walk, both ends in.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int error = dx + dy;;) {
        if (x0 >= 0 && x0 < width_ && y0 >= 0 && y0 < height_) Blend(x0, y0, packed, colour.a);
        if (x0 == x1 && y0 == y1) return;
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void Raster::Gradient(int top, int bottom, SDL_Color from, SDL_Color to) {
    int first = std::max(0, top), last = std::min(height_, bottom);
    for (int y = first; y < last; ++y) {
        uint32_t packed = Packed(Mixed(from, to, (y + 0.5f - top) / float(bottom - top)));
        FillSpan(Row(y), width_, packed);
    }
}

void Raster::Clear(SDL_Color colour) { Gradient(0, height_, colour, colour); }

void Raster::Stretch(const Raster& source) {
    if (source.width_ <= 0 || source.height_ <= 0) return;
    std::vector<int> columns(static_cast<size_t>(width_));
    for (int x = 0; x < width_; ++x)
        columns[x] = static_cast<int>(int64_t(x) * source.width_ / width_);
    int made = -1;  // the source row the previous row was made from
    for (int y = 0; y < height_; ++y) {
        int from = static_cast<int>(int64_t(y) * source.height_ / height_);
        if (from == made) {
            std::memcpy(Row(y), Row(y - 1), sizeof(uint32_t) * width_);
            continue;
        }
        const uint32_t* in = source.Row(from);
        uint32_t* out = Row(y);
        for (int x = 0; x < width_; ++x) out[x] = in[columns[x]];
        made = from;
    }
}

void OwnedRaster::Resize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(static_cast<size_t>(width_) * height_, 0xFF000000u);
}

}  // namespace sandbox::window
