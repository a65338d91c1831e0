/*
 * Keeps an orbiting camera (anchor, distance, pitch, yaw) and turns a list of props into a picture
 * and into picks on it. Draw rebuilds the world from the props and the camera, paints it, and
 * leaves that world and the picture's size behind. Pick casts its ray from the eye left there, so
 * it answers for the last picture: a camera moved since then counts only after the next Draw, and
 * before the first there is nothing to pick. The map's frames at the end are plain arithmetic and
 * share none of this state.
 */
#include "tools/studio/Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/CameraNavigation.h"
#include "tools/sandbox/window/LayoutView.h"
#include "tools/sandbox/window/Looks.h"

namespace studio {

namespace {

using host::Vec3;
using sandbox::window::Projection;

// The orbit's pitch keeps this far inside 0 to pi, the camera above its anchor's level on either
// side of it: the editor's orbit goes on below it, and under the ground.
constexpr float kPitchMargin = 0.02f;
// And this close at the nearest: the editor's zoom has no stop and goes through the anchor.
constexpr float kNearestDistance = 0.25f;
constexpr SDL_Color kSelectedOutline = {255, 255, 255, 255};

// A vector turned back by a unit quaternion.
Vec3 Unrotate(const float q[4], Vec3 v) {
    // Only at unit length is the conjugate also the inverse; the scalar part is the last element.
    const float conjugate[4] = {-q[0], -q[1], -q[2], q[3]};
    return sandbox::window::Rotate(conjugate, v);
}

std::array<Vec3, 8> CornersOf(const PlacementRecord& prop) {
    const float* p = prop.transform.position;
    return sandbox::window::BoxCorners({p[0], p[1], p[2]}, prop.transform.rotation,
                                       looks::LookOfIndex(prop.placement.modelIndex));
}

// Where a ray from `from` along `way` enters the prop's box, in units of `way`; none: -1.
float EntersBox(const PlacementRecord& prop, Vec3 from, Vec3 way) {
    const looks::ModelLook& look = looks::LookOfIndex(prop.placement.modelIndex);
    const float* p = prop.transform.position;
    // The ray is turned into the box's own frame, where the box is aligned with the axes: centred
    // on the position across, and rising from it.
    Vec3 origin = Unrotate(prop.transform.rotation, from - Vec3{p[0], p[1], p[2]});
    Vec3 direction = Unrotate(prop.transform.rotation, way);
    const float low[3] = {-look.width / 2, -look.depth / 2, 0.0f};
    const float high[3] = {look.width / 2, look.depth / 2, look.height};
    const float start[3] = {origin.x, origin.y, origin.z};
    const float step[3] = {direction.x, direction.y, direction.z};
    // Starting at 0 puts a box around the ray's origin at 0 and makes one wholly behind it a miss,
    // as its `leave` is negative.
    float enter = 0.0f, leave = INFINITY;
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to these two faces never crosses them, so it misses unless it starts
        // between them; dividing by 0 is avoided too.
        if (step[axis] == 0.0f) {
            if (start[axis] < low[axis] || start[axis] > high[axis]) return -1.0f;
            continue;
        }
        // With faces at -1 and 1, a start of -5 and a step of 2, the ray is between them from 2 to
        // 3. The box is hit where the three axes' spans overlap.
        float a = (low[axis] - start[axis]) / step[axis];
        float b = (high[axis] - start[axis]) / step[axis];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    return enter <= leave ? enter : -1.0f;
}

}  // namespace

// Frame gives the distance, pitch and yaw their first values; with no props placed the anchor
// falls back on the player's position.
Scene::Scene() : world_(input_) { Frame({}); }

void Scene::Frame(const Records& props) {
    // A scratch world is enough to measure the layout, and leaves the one Pick looks from as it
    // was.
    host::World scratch(input_);
    sandbox::window::StandLayout(scratch, props, {});
    std::vector<const host::Prop*> placed = scratch.PlacedProps();
    Vec3 player = scratch.player.position;
    anchor_ = sandbox::window::LayoutMiddle(placed, player.z).value_or(player);
    distance_ = sandbox::window::ViewDistance(sandbox::window::LayoutReach(placed, anchor_));
    pitch_ = editor::kStartPitch;
    yaw_ = editor::kStartYaw;
}

void Scene::Orbit(int dx, int dy) {
    constexpr float kPi = std::numbers::pi_v<float>;
    pitch_ = std::clamp(editor::OrbitedPitch(pitch_, dy), kPitchMargin, kPi - kPitchMargin);
    yaw_ = editor::OrbitedYaw(yaw_, dx);
}

void Scene::Zoom(int wheelCounts) {
    // The floor also catches a zoom that went through the anchor: a distance of -1 becomes 0.25.
    distance_ = std::max(kNearestDistance, editor::ZoomedDistance(distance_, wheelCounts));
}

void Scene::Pan(float dx, float dy, int height) {
    editor::OrbitOffset offset = editor::OrbitOffsetFor(distance_, pitch_, yaw_);
    Vec3 toAnchor{-offset.x, -offset.y, -offset.z};
    float level = std::hypot(toAnchor.x, toAnchor.y);
    // Looking straight up or down leaves no direction along the ground to divide by.
    if (level < 1e-6f || height <= 0) return;
    Vec3 ahead{toAnchor.x / level, toAnchor.y / level, 0.0f};
    Vec3 right{ahead.y, -ahead.x, 0.0f};
    float half = std::tan(editor::kFieldOfView * 0.5f * std::numbers::pi_v<float> / 180.0f);
    // The size of a pixel at the anchor's distance: 400 pixels high with `half` at 0.5 is 400
    // pixels per unit of slope, so from 10 units away a pixel spans 0.025.
    float perPixel = sandbox::window::Length(toAnchor) / (height * 0.5f / half);
    // The anchor goes against the drag sideways and ahead for a drag downwards, which makes the
    // ground seem to follow the pointer.
    anchor_ = anchor_ - right * (dx * perPixel) + ahead * (dy * perPixel);
}

void Scene::Stand(const Records& props) {
    // The world is reused from picture to picture, so the last layout and camera must go first.
    world_.props.clear();
    world_.cameras.clear();
    editor::OrbitOffset offset = editor::OrbitOffsetFor(distance_, pitch_, yaw_);
    sandbox::window::LayoutCamera camera;
    camera.at = anchor_;
    camera.from = anchor_ + Vec3{offset.x, offset.y, offset.z};
    sandbox::window::StandLayout(world_, props, camera);
}

Projection Scene::ViewOn(int width, int height) const {
    return Projection(sandbox::window::EyeOf(world_), static_cast<float>(width),
                      static_cast<float>(height));
}

const uint8_t* Scene::Draw(const Records& props, const Selection& selection, int marked, int width,
                           int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    Stand(props);
    Projection view = ViewOn(width_, height_);
    argb_.resize(static_cast<size_t>(width_) * height_);
    sandbox::window::Raster raster(argb_.data(), width_, height_, width_);
    // StandLayout numbers the props from 1 in order.
    view_.Draw(world_, view, marked >= 0 ? marked + 1 : 0, raster);
    // The marked prop already has its mark, and indices outside the list are passed over.
    for (int index : selection) {
        if (index == marked || index < 0 || static_cast<size_t>(index) >= props.size()) continue;
        std::array<Vec3, 8> corners = CornersOf(props[index]);
        for (int corner = 0; corner < 8; ++corner) {
            for (int bit : {1, 2, 4}) {
                // Corners that differ in one bit share an edge; going only from a clear bit to a
                // set one draws each of the 12 edges once. Corner 5 (101) draws just the edge to
                // 7.
                if (corner & bit) continue;
                std::optional<SDL_FPoint> a = view.Project(corners[corner]);
                std::optional<SDL_FPoint> b = view.Project(corners[corner | bit]);
                if (a && b) raster.Line(*a, *b, kSelectedOutline);
            }
        }
    }
    // The bytes are laid out as red, green, blue, alpha whatever the machine's byte order, with
    // alpha forced opaque: 0x00102030 becomes 16, 32, 48, 255. The pointer returned is into this
    // buffer, which the next Draw overwrites.
    rgba_.resize(argb_.size() * 4);
    for (size_t i = 0; i < argb_.size(); ++i) {
        uint32_t pixel = argb_[i];
        rgba_[4 * i] = static_cast<uint8_t>(pixel >> 16);
        rgba_[4 * i + 1] = static_cast<uint8_t>(pixel >> 8);
        rgba_[4 * i + 2] = static_cast<uint8_t>(pixel);
        rgba_[4 * i + 3] = 255;
    }
    return rgba_.data();
}

int Scene::Pick(const Records& props, float x, float y) const {
    if (width_ <= 0 || height_ <= 0) return -1;
    Projection view = ViewOn(width_, height_);
    Vec3 way = view.RayThrough(x, y);
    int nearest = -1;
    float nearestAt = INFINITY;
    for (size_t index = 0; index < props.size(); ++index) {
        float at = EntersBox(props[index], view.eye().position, way);
        // The strict comparison gives a tie to the lower index.
        if (at >= 0.0f && at < nearestAt) {
            nearest = static_cast<int>(index);
            nearestAt = at;
        }
    }
    return nearest;
}

layout::MapFrame MapFrameFor(const Records& props, int width, int height) {
    layout::MapFrame fit = layout::FrameOf(props);
    double side = std::max(1, std::min(width, height));
    // The fitted scale is stretched to the canvas's shorter side, so that the props fit both ways:
    // a fit made for 1000 pixels is scaled by 0.4 on a canvas of 600 by 400.
    return MapFrameAt(fit.centreX, fit.centreY, fit.pixelsPerUnit * side / fit.size, width, height);
}

layout::MapFrame MapFrameAt(double x, double y, double pixelsPerUnit, int width, int height) {
    layout::MapFrame frame;
    // The square takes the longer side and is centred, so it covers the canvas and overhangs the
    // shorter way: 600 by 400 gives a size of 600, left 0 and top -100.
    frame.size = std::max(1, std::max(width, height));
    frame.left = (width - frame.size) / 2;
    frame.top = (height - frame.size) / 2;
    frame.centreX = x;
    frame.centreY = y;
    frame.pixelsPerUnit = pixelsPerUnit;
    return frame;
}

}  // namespace studio
