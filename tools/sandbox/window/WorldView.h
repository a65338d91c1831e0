#pragma once
// The camera's view of the world: the sky, the ground with its height shaded and a grid over
// the area the camera turns about, every visible prop as a solid box in its model's colour and
// size, turned by its quaternion, the player's figure, and a mark on the prop being edited.
//
// Painted back to front into a raster of the screen's pixels, without a depth buffer: the
// ground first, then the grid, then the solids farthest first. The ground is painted at a
// quarter of the screen's resolution and stretched; its colours change slowly, and the grid
// over it is drawn sharp. It depends on nothing but the eye, so while the eye stands still the
// smaller picture is kept; while nothing in the view moves, the whole view is.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/World.h"
#include "tools/sandbox/window/Raster.h"
#include "tools/sandbox/window/View.h"

namespace sandbox::window {

class WorldView {
public:
    // Over the whole of `target`, a raster of the screen `view` projects onto; `editedProp` 0
    // marks nothing.
    void Draw(const host::World& world, const Projection& view, int32_t editedProp, Raster& target);

    // The ground is painted this many times smaller than the screen, each way.
    static constexpr int kGroundDivisor = 4;

private:
    void DrawGround(const host::World& world, const Projection& view, Raster& target);
    void DrawSky(const Projection& view, Raster& ground, float sy);
    void DrawGroundPatch(const host::World& world, const Projection& view, Raster& ground, float sx,
                         float sy);
    void DrawGrid(const host::World& world, const Projection& view, Raster& target);
    void DrawSolids(const host::World& world, const Projection& view, int32_t editedProp,
                    Raster& target);

    // An eye on a screen of a size: what the ground's raster shows.
    struct EyeKey {
        Vec3 position, forward;
        float fovY, width, height;
        bool operator==(const EyeKey& other) const = default;
    };
    // What the whole view shows: the eye, the grid's middle, the solids and the mark.
    struct PropKey {
        int32_t handle;
        uint32_t model;
        Vec3 position;
        std::array<float, 4> quaternion;
        bool operator==(const PropKey& other) const = default;
    };
    struct SceneKey {
        EyeKey ground;
        Vec3 focus, player;
        int32_t editedProp = 0;
        std::vector<PropKey> props;
        bool operator==(const SceneKey& other) const = default;
    };
    static SceneKey KeyOf(const host::World& world, const Projection& view, int32_t editedProp);

    OwnedRaster ground_;
    std::optional<EyeKey> groundShows_;
    // The last view painted, kept once a second frame shows the same: then copied, not painted.
    SceneKey lastScene_;
    OwnedRaster kept_;
};

}  // namespace sandbox::window
