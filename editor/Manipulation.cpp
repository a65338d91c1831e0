// Dragging with the left button edits the selected prop: MOVE slides it relative to the camera's
// heading (SHIFT: up and down), ROTATE (CTRL held) turns it, continuously or in SNAP steps.
#include <algorithm>

#include "bridge/Commands.h"
#include "editor/CustomThread.h"
#include "editor/FloatMath.h"
#include "editor/HostCalls.h"
#include "editor/Keys.h"

namespace {

// Mouse counts per world unit or radian, divided in float on purpose: navigation divides the same
// counts in double (CameraNavigation.cpp).
constexpr float kMouseScale = 500.0f;
constexpr float kMoveFactor = 4.0f;
constexpr float kDegreesPerRadian = 57.29578f;
// A float just under pi/16: sixteen steps make half a turn.
constexpr float kSnapStep = 0.19634953f;
constexpr int32_t kSnapCooldownTicks = 10;

bool ShiftHeld() { return editor::keys::Held(editor::keys::kShift); }

}  // namespace

void CustomThread::Manipulate() {
    int32_t dx = 0, dy = 0, wheel = 0;
    cmd::GetMouseInput(&dx, &dy);
    cmd::GetMouseWheel(&wheel);  // read as the orbit reads it; a drag does not zoom
    float mx = static_cast<float>(dx) / kMouseScale;
    float my = static_cast<float>(dy) / kMouseScale;
    if (moveMode) {
        MoveSelected(mx, my);
    } else {
        RotateSelected(dx, dy, mx, my);
    }
}

void CustomThread::MoveSelected(float mx, float my) {
    float heading = editor::CameraHeading(camera);
    float position[3] = {0.0f, 0.0f, 0.0f};
    editor::GetObjectCoordinates(selected, position);

    if (ShiftHeld()) {
        // The Z lock holds the height as X and Y hold theirs.
        if (!lockZ) position[2] = position[2] - kMoveFactor * my;
    } else {
        float theta = heading / kDegreesPerRadian;
        float cosTheta = editor::CosF(theta);
        float sinTheta = editor::SinF(theta);
        if (!lockX) {
            position[0] = position[0] + kMoveFactor * mx * cosTheta + kMoveFactor * my * sinTheta;
        }
        if (!lockY) {
            position[1] = position[1] + kMoveFactor * mx * sinTheta - kMoveFactor * my * cosTheta;
        }
    }

    editor::SetObjectCoordinates(selected, position);
    std::copy(position, position + 3, current.transform.position);
    SetTopPosition(position);
}

void CustomThread::RotateSelected(int32_t dx, int32_t dy, float mx, float my) {
    if (snap) {
        StepSnapAngles(dx, dy);
    } else {
        if (!lockX) (ShiftHeld() ? angleY : angleZ) += mx;
        if (!lockY) angleX += my;
    }
    // Sent every ROTATE tick, moved or not.
    QuaternionFromAngles();
    const float* rotation = pending.rotation;
    cmd::SetObjectQuaternion(selected, rotation[0], rotation[1], rotation[2], rotation[3]);
    std::copy(rotation, rotation + 4, current.transform.rotation);
    SetTopRotation(pending.rotation);
}

// Only the sign of a drag counts; after a step the next one waits out the cooldown, which runs
// down only in the ticks that come here.
void CustomThread::StepSnapAngles(int32_t dx, int32_t dy) {
    if (snapCooldown == 0) {
        if (!lockX) {
            float& target = ShiftHeld() ? angleY : angleZ;
            if (dx > 0) {
                target += kSnapStep;
                snapCooldown = kSnapCooldownTicks;
            } else if (dx < 0) {
                target -= kSnapStep;
                snapCooldown = kSnapCooldownTicks;
            }
        }
        if (!lockY) {
            if (dy < 0) {
                angleX -= kSnapStep;
                snapCooldown = kSnapCooldownTicks;
            } else if (dy > 0) {
                angleX += kSnapStep;
                snapCooldown = kSnapCooldownTicks;
            }
        }
    }
    if (snapCooldown != 0) --snapCooldown;
}

// The last thing of every active tick: the next tick rotates while CTRL is held.
void CustomThread::UpdateMode() { moveMode = !editor::keys::Held(editor::keys::kControl); }
