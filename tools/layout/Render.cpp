// The layout in 3D through the sandbox's window: a world of the props LOAD builds, the camera
// stood over it, the window's renderer drawing it.
#include "tools/layout/Render.h"

#include <cstdio>

#include "host/Input.h"
#include "host/World.h"
#include "tools/layout/Report.h"
#include "tools/sandbox/window/LayoutView.h"

namespace layout {

namespace {

// `%g` keeps six significant digits, so 1234567 reads 1.23457e+06 in the caption. The longest
// float takes 12 characters that way, and three of them with their punctuation fit the buffer.
std::string Point(sandbox::window::Vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", p.x, p.y, p.z);
    return text;
}

sandbox::window::Vec3 ToVec3(const Viewpoint& point) {
    return {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
}

}  // namespace

const char* const kNoRenderReason = nullptr;

bool RenderPng(const std::string& title, const Records& taken, const std::optional<Viewpoint>& from,
               const std::optional<Viewpoint>& at, std::string& png, std::string& problem) {
    sandbox::window::LayoutCamera camera;
    // Both points are needed to replace the camera's default. With one missing, neither is set and
    // the caption names the editor's camera.
    if (from && at) {
        camera.from = ToVec3(*from);
        camera.at = ToVec3(*at);
    }
    host::Input input;
    host::World world(input);
    // An engaged optional is the failure and holds its message; an empty one means the props stand
    // in the world and can be drawn.
    if (std::optional<std::string> failure = sandbox::window::StandLayout(world, taken, camera)) {
        problem = *failure;
        return false;
    }
    std::string caption = title + ": " + Counted(taken.size(), "prop", "props") + ", ";
    caption += camera.from ? "seen from " + Point(*camera.from) + " looking at " + Point(*camera.at)
                           : std::string("seen as the editor's camera over its middle");
    std::vector<uint8_t> bytes;
    if (std::optional<std::string> failure =
            sandbox::window::RenderLayoutPng(world, caption, bytes)) {
        problem = *failure;
        return false;
    }
    // Assigned only after the drawing succeeded, so on either failure above the caller's `png`
    // keeps what it held.
    png.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace layout
