#pragma once
// A layout seen whole in 3D, without the game. The sandbox's --view flies the editor's own
// camera over a save file that the editor's own LOAD built, with the editor's own controls; the
// layout tool's render draws the same view of the props LOAD builds from a file, in a world of
// its own, with the window's renderer. Both stand the camera where the editor would have it
// over the middle of the layout, as far out as it must be to see all of it.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "editor/CameraNavigation.h"
#include "editor/ObjectTable.h"
#include "host/SimHost.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/window/View.h"

namespace sandbox::window {

// The middle of the ground the props stand on (the box around their footprints), at height z;
// none without props.
std::optional<Vec3> LayoutMiddle(const std::vector<const host::Prop*>& props, float z);
// How far from `point` the farthest corner of a prop's box lies.
float LayoutReach(const std::vector<const host::Prop*>& props, Vec3 point);
// The orbit distance at which the editor's camera, turned as it switches on and with its field
// of view, sees everything within `reach` of its anchor on a screen wider than it is high;
// never less than the distance it switches on at.
float ViewDistance(float reach);
// The farthest out one turn of the wheel takes the editor's camera (a turn's counts are a 32-bit
// number): --view flies no farther, and stands back no farther, than this.
inline const float kFarthestFlight =
    editor::ZoomedDistance(0.0f, std::numeric_limits<int32_t>::max());

// --view, on a host whose save file is the layout: attaches the editor thread if nothing has,
// switches the editor on, clicks LOAD, then pans the camera with W, A, S and D over the middle
// of the props LOAD built and zooms it out with the wheel to ViewDistance. Each pan is measured
// on the anchor first and made in shorter steps at a nearer zoom until the anchor stands within
// kViewAim of the middle (far from the origin, within a few floats' spacing there). On failure,
// why: a layout whose middle or view lies beyond kFarthestFlight is not flown to.
std::optional<std::string> FlyOverLayout(host::SimHost& host, Player& player);
inline constexpr float kViewAim = 0.01f;

// What `layout render` pictures: a world holding one placed prop for each of `records` (those
// LOAD builds, in file order) and a scripted camera. Without `from`, the camera stands as
// FlyOverLayout leaves the editor's: on an anchor over the middle at the player's height, at
// ViewDistance, turned as the editor switches on; with it, at `from` looking at `at`. When the
// camera would stand at no finite place (a layout that spans nearly all the floats), why.
struct LayoutCamera {
    std::optional<Vec3> from, at;
};
std::optional<std::string> StandLayout(host::World& world,
                                       const std::vector<editor::PlacementRecord>& records,
                                       const LayoutCamera& camera);

// The picture of such a world as PNG bytes, the map inset beside it and `caption` as its status
// line, at the window's size. On failure, why.
std::optional<std::string> RenderLayoutPng(const host::World& world, const std::string& caption,
                                           std::vector<uint8_t>& png);

}  // namespace sandbox::window
