#pragma once
// The camera's view of the world: the sky, the ground with its height shaded and a grid over
// the area the camera turns about, every visible prop as a solid box in its model's colour and
// size, turned by its quaternion, the player's figure, and a mark on the prop being edited.
//
// Painted back to front, without a depth buffer: the ground first, then the grid, then the
// solids farthest first. Filling the whole screen with triangles is the dearest thing SDL's
// software renderer does, so the ground is drawn at a quarter of the screen's resolution into a
// texture and stretched; its colours change slowly, and the grid over it is drawn sharp. The
// ground depends on nothing but the eye, so while the eye stands still the texture is kept.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/World.h"
#include "tools/sandbox/window/View.h"

namespace sandbox::window {

class WorldView {
public:
    explicit WorldView(SDL_Renderer* renderer);
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Over the whole output; `editedProp` 0 marks nothing.
    void Draw(const host::World& world, const Projection& view, int32_t editedProp);

    // The ground texture is this many times smaller than the screen, each way.
    static constexpr int kGroundDivisor = 4;

private:
    void DrawGround(const host::World& world, const Projection& view);
    void DrawSky(const Projection& view, float sx, float sy);
    void DrawGroundPatch(const host::World& world, const Projection& view, float sx, float sy);
    void DrawGrid(const host::World& world, const Projection& view);
    void DrawSolids(const host::World& world, const Projection& view, int32_t editedProp);
    // The texture the ground is drawn into, for an output of this size; null when the renderer
    // has no render targets (the ground is then drawn at full size).
    SDL_Texture* GroundTarget(int width, int height);

    // What the ground texture shows: drawn for this eye on an output of this size.
    struct GroundKey {
        Vec3 position, forward;
        float fovY, width, height;
        bool operator==(const GroundKey& other) const = default;
    };

    SDL_Renderer* renderer_;
    SDL_Texture* ground_ = nullptr;
    int groundWidth_ = 0, groundHeight_ = 0;
    std::optional<GroundKey> groundShows_;
    std::vector<SDL_Vertex> vertices_;  // reused from frame to frame
};

}  // namespace sandbox::window
