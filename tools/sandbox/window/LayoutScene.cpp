// The parts of LayoutView.h that only stand a layout in a world and measure it, apart from the
// editor-driven flight and the picture: what needs no host, no play and no SDL.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "editor/CameraNavigation.h"
#include "tools/sandbox/window/LayoutView.h"
#include "tools/sandbox/window/Looks.h"

namespace sandbox::window {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The layout fills at most this part of the field of view's half, so that it stands clear of
// the screen's edges.
constexpr float kFill = 0.8f;

std::array<Vec3, 8> CornersOf(const host::Prop& prop) {
    return BoxCorners(prop.position, prop.quaternion, LookOf(prop.model));
}

}  // namespace

std::optional<Vec3> LayoutMiddle(const std::vector<const host::Prop*>& props, float z) {
    if (props.empty()) return std::nullopt;
    float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    for (const host::Prop* prop : props) {
        for (Vec3 corner : CornersOf(*prop)) {
            low[0] = std::min(low[0], corner.x);
            low[1] = std::min(low[1], corner.y);
            high[0] = std::max(high[0], corner.x);
            high[1] = std::max(high[1], corner.y);
        }
    }
    // Halves first: the sum of two large floats may be beyond any float.
    return Vec3{low[0] / 2 + high[0] / 2, low[1] / 2 + high[1] / 2, z};
}

float LayoutReach(const std::vector<const host::Prop*>& props, Vec3 point) {
    // In double: two points far apart may lie farther apart than any float.
    double reach = 0.0;
    for (const host::Prop* prop : props) {
        for (Vec3 corner : CornersOf(*prop)) {
            reach =
                std::max(reach, std::hypot(double{corner.x} - point.x, double{corner.y} - point.y,
                                           double{corner.z} - point.z));
        }
    }
    return static_cast<float>(reach);
}

float ViewDistance(float reach) {
    editor::OrbitOffset unit = editor::OrbitOffsetFor(1.0f, editor::kStartPitch, editor::kStartYaw);
    float radiusPerDistance = std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
    float halfField = kFill * editor::kFieldOfView * 0.5f * kDegreesToRadians;
    return std::max(editor::kStartDistance, reach / std::sin(halfField) / radiusPerDistance);
}

std::optional<std::string> StandLayout(host::World& world,
                                       const std::vector<editor::PlacementRecord>& records,
                                       const LayoutCamera& camera) {
    int32_t handle = 1;
    std::vector<const host::Prop*> props;
    for (const editor::PlacementRecord& record : records) {
        host::Prop prop;
        prop.handle = handle++;
        prop.model = editor::kModelCatalogue[record.placement.modelIndex];
        prop.createdWithFlag = true;
        prop.position = {record.transform.position[0], record.transform.position[1],
                         record.transform.position[2]};
        std::copy(std::begin(record.transform.rotation), std::end(record.transform.rotation),
                  prop.quaternion);
        prop.roomKey = record.placement.roomKey;
        props.push_back(&(world.props[prop.handle] = prop));
    }
    // The anchor stands where the editor's would: over the middle, at the player's height.
    Vec3 player = world.player.position;
    Vec3 at = camera.at.value_or(LayoutMiddle(props, player.z).value_or(player));
    host::Prop anchor;
    anchor.handle = handle++;
    anchor.position = at;
    anchor.visible = false;
    world.props[anchor.handle] = anchor;

    host::Camera eye;
    eye.handle = handle++;
    eye.pointedAt = anchor.handle;
    eye.fov = editor::kFieldOfView;
    eye.active = true;
    if (camera.from) {
        eye.position = *camera.from;
    } else {
        float reach = LayoutReach(props, at);
        editor::OrbitOffset offset =
            editor::OrbitOffsetFor(ViewDistance(reach), editor::kStartPitch, editor::kStartYaw);
        eye.attachedTo = anchor.handle;
        eye.attachOffset = {offset.x, offset.y, offset.z};
    }
    world.cameras[eye.handle] = eye;
    world.scriptedCamerasActive = true;
    Vec3 seen = world.CameraPosition(eye);
    if (std::isfinite(seen.x) && std::isfinite(seen.y) && std::isfinite(seen.z)) {
        return std::nullopt;
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "a view of all of the layout would stand farther back than any float reaches "
                  "(its props lie up to %g units from its middle); --from and --at choose a view "
                  "of a part of it",
                  double{LayoutReach(props, at)});
    return std::string(text);
}

}  // namespace sandbox::window
