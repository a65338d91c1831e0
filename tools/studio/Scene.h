#pragma once
// What the page shows of a layout: the 3D view, painted by the sandbox window's own world view
// (tools/sandbox/window/WorldView.h) into a picture's pixels, from a camera that orbits its
// anchor as the editor's does; and the map's geometry (tools/layout/Map.h): each prop's
// footprint, colour and heading, and the grid with its coordinates, for the page to draw.
#include <cstdint>
#include <string>
#include <vector>

#include "host/World.h"
#include "tools/layout/Map.h"
#include "tools/sandbox/window/View.h"
#include "tools/sandbox/window/WorldView.h"
#include "tools/studio/Studio.h"

namespace studio {

class Scene {
public:
    Scene();

    // Stands the camera as the window's picture of these props has it (`layout render`,
    // `sandbox --view`): over their middle, turned as the editor switches on, as far out as it
    // must be to see them all.
    void Frame(const Records& props);
    // The editor's orbit: the mouse's motion in counts (a pixel each, as the window hands it
    // on) turns the camera about its anchor, the wheel's counts (120 a notch) zoom it. Unlike
    // the editor's, it keeps above the anchor's level and in front of it.
    void Orbit(int dx, int dy);
    void Zoom(int wheelCounts);
    // The anchor moved on the ground so that the ground under the pointer follows a drag of
    // (dx, dy) pixels on a view `height` pixels high.
    void Pan(float dx, float dy, int height);

    // The view of `props` on a picture of this size, RGBA, `width` * `height` * 4 bytes; the
    // props of `selection` outlined, the one of `marked` (-1: none) marked as the window marks
    // the prop being edited.
    const uint8_t* Draw(const Records& props, const Selection& selection, int marked, int width,
                        int height);
    // The prop whose box a ray through the pixel (x, y) of the last picture meets first; -1
    // for none.
    int Pick(const Records& props, float x, float y) const;

    // The camera: where it looks, how far (the editor's orbit distance), its pitch and yaw.
    host::Vec3 anchor() const { return anchor_; }
    float distance() const { return distance_; }

private:
    void Stand(const Records& props);
    sandbox::window::Projection ViewOn(int width, int height) const;

    host::Input input_;
    host::World world_;
    sandbox::window::WorldView view_;
    host::Vec3 anchor_;
    float distance_, pitch_, yaw_;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> argb_;
    std::vector<uint8_t> rgba_;
};

// The map's square frame for a canvas of this size that shows every prop (FrameOf at that size).
layout::MapFrame MapFrameFor(const Records& props, int width, int height);
// The same frame centred on (x, y) at a scale, covering a canvas of this size.
layout::MapFrame MapFrameAt(double x, double y, double pixelsPerUnit, int width, int height);

}  // namespace studio
