#pragma once
// Pixels painted straight into a 32-bit ARGB picture, without a renderer between: convex
// polygons filled span by span in one colour or shaded between their corners' colours, lines,
// rows of a gradient, and a smaller picture stretched over a larger one. SDL's software
// renderer spends most of a frame setting up the triangles of its geometry path; a span fill
// of a convex polygon sets up nothing, so the camera's view is painted here.
//
// As SDL's own triangles, a polygon's corners are taken at whole pixels and a pixel is covered
// when its centre lies inside (left and top edges in, right and bottom ones out), so the
// pictures look the same.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sandbox::window {

class Raster {
public:
    // `pixels` holds `height` rows of `pitch` pixels each, the first `width` of them shown.
    Raster(uint32_t* pixels, int width, int height, int pitch)
        : pixels_(pixels), width_(width), height_(height), pitch_(pitch) {}

    int width() const { return width_; }
    int height() const { return height_; }

    uint32_t At(int x, int y) const { return Row(y)[x]; }

    static uint32_t Pack(SDL_Color colour) {
        return uint32_t(colour.a) << 24 | uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 |
               colour.b;
    }

    // A convex polygon of corners in pixels, in one colour (opaque).
    void FillConvex(const SDL_FPoint* corners, size_t count, SDL_Color colour);
    // A convex polygon whose colour goes linearly between its corners' colours (opaque).
    void FillShaded(const SDL_Vertex* corners, size_t count);
    // A line one pixel wide from a to b, both ends in; blended by the colour's alpha.
    void Line(SDL_FPoint a, SDL_FPoint b, SDL_Color colour);
    // Rows [top, bottom) going from one colour at the top row to the other at the bottom one.
    void Gradient(int top, int bottom, SDL_Color from, SDL_Color to);
    void Clear(SDL_Color colour);
    // `source` stretched over the whole of this raster, each pixel taking the nearest one.
    void Stretch(const Raster& source);

private:
    uint32_t* Row(int y) const { return pixels_ + static_cast<ptrdiff_t>(y) * pitch_; }
    void Blend(int x, int y, uint32_t colour, uint32_t alpha);

    uint32_t* pixels_;
    int width_, height_, pitch_;
};

// A raster that owns its pixels.
class OwnedRaster {
public:
    void Resize(int width, int height);
    Raster raster() { return Raster(pixels_.data(), width_, height_, width_); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::vector<uint32_t> pixels_;
    int width_ = 0, height_ = 0;
};

}  // namespace sandbox::window
