// W, A, S and D pan the camera's anchor relative to the camera's heading; with the right button
// held the mouse orbits the camera around the anchor and the wheel zooms.
#include "editor/CameraNavigation.h"

#include "bridge/Commands.h"
#include "editor/CustomThread.h"
#include "editor/FloatMath.h"
#include "editor/HostCalls.h"
#include "editor/Keys.h"

namespace {

constexpr float kPanStepFactor = 0.01f;
constexpr float kPanMultiplier = 4.0f;
// The pan turns the heading into radians with this divisor, not with 180/pi.
constexpr float kPanHeadingDivisor = 54.5f;

}  // namespace

void CustomThread::SendOrbitOffset() {
    editor::OrbitOffset offset = editor::OrbitOffsetFor(orbitDistance, orbitPitch, orbitYaw);
    InvokeNative("SET_CAM_ATTACH_OFFSET", camera, offset.x, offset.y, offset.z);
}

// Runs in every active tick: with no key held the anchor is set to where it already is.
void CustomThread::PanCamera() {
    float heading = -(editor::CameraHeading(camera) / kPanHeadingDivisor);

    // A later key overrides an earlier one: S wins over W, D over A.
    float step = kPanStepFactor * orbitDistance;
    float forward = 0.0f, sideways = 0.0f;
    if (editor::keys::Held(editor::keys::kW)) forward = -step;
    if (editor::keys::Held(editor::keys::kS)) forward = step;
    if (editor::keys::Held(editor::keys::kA)) sideways = -step;
    if (editor::keys::Held(editor::keys::kD)) sideways = step;

    float sinHeading = editor::SinF(heading);
    float cosHeading = editor::CosF(heading);
    float dx = cosHeading * (kPanMultiplier * sideways) - sinHeading * (kPanMultiplier * forward);
    float dy = sinHeading * (kPanMultiplier * sideways) + cosHeading * (kPanMultiplier * forward);

    float anchor[3] = {0.0f, 0.0f, 0.0f};
    editor::GetObjectCoordinates(cameraAnchor, anchor);
    float moved[3] = {anchor[0] + dx, anchor[1] - dy, anchor[2]};
    editor::SetObjectCoordinates(cameraAnchor, moved);
}

void CustomThread::OrbitCamera() {
    int32_t mouseX = 0, mouseY = 0, wheel = 0;
    cmd::GetMouseInput(&mouseX, &mouseY);
    cmd::GetMouseWheel(&wheel);

    orbitDistance = editor::ZoomedDistance(orbitDistance, wheel);
    orbitPitch = editor::OrbitedPitch(orbitPitch, mouseY);
    orbitYaw = editor::OrbitedYaw(orbitYaw, mouseX);
    SendOrbitOffset();
}
