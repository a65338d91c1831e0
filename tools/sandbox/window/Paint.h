#pragma once
// The few ways the window paints shapes onto an SDL renderer, shared by the world's view, the
// map and the HUD so that each shape is drawn by the same calls wherever it shows.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace sandbox::window {

inline void SetColour(SDL_Renderer* renderer, SDL_Color colour) {
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
}

// A convex polygon filled in one colour, as a fan of triangles from its first corner.
template <size_t N>
void FillPolygon(SDL_Renderer* renderer, const std::array<SDL_FPoint, N>& points,
                 SDL_Color colour) {
    std::array<SDL_Vertex, 3 * (N - 2)> vertices;
    for (size_t i = 1; i + 1 < N; ++i) {
        vertices[3 * (i - 1)] = {points[0], colour, {0, 0}};
        vertices[3 * (i - 1) + 1] = {points[i], colour, {0, 0}};
        vertices[3 * (i - 1) + 2] = {points[i + 1], colour, {0, 0}};
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       nullptr, 0);
}

// A polygon's closed outline: its corners joined, the last back to the first.
template <size_t N>
void Outline(SDL_Renderer* renderer, const std::array<SDL_FPoint, N>& points, SDL_Color colour) {
    std::array<SDL_FPoint, N + 1> closed;
    std::copy(points.begin(), points.end(), closed.begin());
    closed[N] = points[0];
    SetColour(renderer, colour);
    SDL_RenderDrawLinesF(renderer, closed.data(), static_cast<int>(closed.size()));
}

// Draws the triangles gathered so far in one call and empties the list.
inline void FlushTriangles(SDL_Renderer* renderer, std::vector<SDL_Vertex>& vertices) {
    if (!vertices.empty()) {
        SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                           nullptr, 0);
    }
    vertices.clear();
}

}  // namespace sandbox::window
