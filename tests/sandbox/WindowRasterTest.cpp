// The camera's view is painted span by span into the pixels, not through SDL's geometry: the
// polygons it fills cover the pixels SDL's own triangles cover, a blended line mixes as SDL
// blends, shapes far off the picture are cut rather than walked, and the smaller ground picture
// stretches by whole pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tools/sandbox/window/Raster.h"

namespace {

using sandbox::window::OwnedRaster;
using sandbox::window::Raster;

constexpr int kSize = 64;
constexpr SDL_Color kBackground{10, 20, 30, 255};
constexpr SDL_Color kInk{200, 120, 40, 255};

// The same polygon through SDL's software renderer, as a fan of triangles, on a surface of its
// own.
std::vector<uint32_t> BySdl(const std::vector<SDL_FPoint>& corners, SDL_Color colour) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_SetRenderDrawColor(renderer, kBackground.r, kBackground.g, kBackground.b, 255);
    SDL_RenderClear(renderer);
    std::vector<SDL_Vertex> fan;
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        for (size_t k : {size_t{0}, i, i + 1}) fan.push_back({corners[k], colour, {0, 0}});
    }
    SDL_RenderGeometry(renderer, nullptr, fan.data(), static_cast<int>(fan.size()), nullptr, 0);
    SDL_RenderPresent(renderer);
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                      y * surface->pitch);
        for (int x = 0; x < kSize; ++x) pixels[y * kSize + x] = row[x] | 0xFF000000u;
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return pixels;
}

std::vector<uint32_t> ByRaster(const std::vector<SDL_FPoint>& corners, SDL_Color colour) {
    OwnedRaster owned;
    owned.Resize(kSize, kSize);
    Raster raster = owned.raster();
    raster.Clear(kBackground);
    raster.FillConvex(corners.data(), corners.size(), colour);
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) pixels[y * kSize + x] = owned.raster().At(x, y);
    }
    return pixels;
}

TEST(WindowRaster, AFilledPolygonCoversThePixelsSdlsTrianglesCover) {
    struct Case {
        const char* name;
        std::vector<SDL_FPoint> corners;
        int area;  // the pixels it covers, about
    } cases[] = {
        {"a box on pixel edges", {{10, 10}, {30, 10}, {30, 20}, {10, 20}}, 200},
        {"a box on half pixels",
         {{10.5f, 10.5f}, {30.5f, 10.5f}, {30.5f, 20.5f}, {10.5f, 20.5f}},
         200},
        {"a slanted quad", {{5.3f, 40.1f}, {33.7f, 30.2f}, {50.9f, 55.6f}, {12.2f, 61.4f}}, 900},
        {"a thin sliver", {{2.0f, 2.0f}, {60.0f, 5.0f}, {2.0f, 3.0f}}, 29},
        {"a triangle far beyond the picture", {{-5000, -300}, {9000, 20}, {30, 8000}}, 4096},
        {"a pentagon cut by the near plane", {{20, 0}, {40, 12}, {36, 30}, {14, 33}, {8, 14}}, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> ours = ByRaster(c.corners, kInk), sdl = BySdl(c.corners, kInk);
        int covered = 0, differ = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            covered += ours[i] == Raster::Pack(kInk) ? 1 : 0;
            differ += ours[i] != sdl[i] ? 1 : 0;
        }
        EXPECT_NEAR(covered, c.area, 0.1 * c.area + 4);
        // Only where an edge runs through a pixel's centre can the two rules part.
        EXPECT_LE(differ, 2 + covered / 50) << covered << " covered";
    }
}

TEST(WindowRaster, ABlendedLineMixesAsSdlBlendsAndIsCutAtTheEdges) {
    OwnedRaster owned;
    owned.Resize(kSize, kSize);
    Raster raster = owned.raster();
    raster.Clear(kBackground);
    const SDL_Color grid{255, 255, 255, 80};
    // Across the whole picture and far beyond it on both sides.
    raster.Line({-1e6f, 32.0f}, {1e6f, 32.0f}, grid);
    raster.Line({5.0f, 5.0f}, {5.0f, 9.0f}, kInk);  // both ends in
    SDL_Color mixed;
    Uint32 pixel = raster.At(40, 32);
    mixed = {Uint8(pixel >> 16), Uint8(pixel >> 8), Uint8(pixel), 255};
    // SDL's blend: ink times alpha plus what lay below times the rest.
    auto expected = [&](Uint8 ink, Uint8 below) { return (ink * 80 + below * 175) / 255.0; };
    EXPECT_NEAR(mixed.r, expected(255, kBackground.r), 1.0);
    EXPECT_NEAR(mixed.g, expected(255, kBackground.g), 1.0);
    EXPECT_NEAR(mixed.b, expected(255, kBackground.b), 1.0);
    EXPECT_EQ(raster.At(0, 32), raster.At(kSize - 1, 32)) << "the line runs edge to edge";
    EXPECT_EQ(raster.At(40, 31), Raster::Pack(kBackground));
    for (int y = 5; y <= 9; ++y) EXPECT_EQ(raster.At(5, y), Raster::Pack(kInk)) << y;
    EXPECT_EQ(raster.At(5, 10), Raster::Pack(kBackground));
}

TEST(WindowRaster, TheGroundStretchesByWholePixels) {
    OwnedRaster small, large;
    small.Resize(4, 3);
    large.Resize(16, 12);
    Raster from = small.raster();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            SDL_FPoint box[4] = {{float(x), float(y)},
                                 {x + 1.0f, float(y)},
                                 {x + 1.0f, y + 1.0f},
                                 {float(x), y + 1.0f}};
            from.FillConvex(box, 4, {Uint8(40 * x), Uint8(60 * y), 7, 255});
        }
    }
    Raster to = large.raster();
    to.Stretch(from);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) EXPECT_EQ(to.At(x, y), from.At(x / 4, y / 4)) << x << "," << y;
    }
}

}  // namespace
