// F12 switches the editor on and off: on, it takes the controls from the player and builds the
// free camera on an invisible anchor at the player's feet; off, it tears the rig down again.
#include "bridge/Commands.h"
#include "editor/CameraNavigation.h"
#include "editor/CustomThread.h"
#include "editor/HostCalls.h"
#include "editor/Keys.h"

namespace {

constexpr int32_t kCameraType = 14;
constexpr uint32_t kAnchorModel = 0xD55EC9B8;
constexpr int32_t kFadeInMilliseconds = 500;

void ShowRadarAndHud(bool shown) {
    InvokeNative("DISPLAY_RADAR", shown);
    InvokeNative("DISPLAY_HUD", shown);
}

// Both network arguments follow the same switch as the native call, so the two settings change
// together.
void GivePlayerControl(int32_t playerIndex, bool given) {
    int32_t network = given ? 1 : 0;
    cmd::SetPlayerControlForNetwork(playerIndex, network, network);
    InvokeNative("SET_PLAYER_CONTROL", playerIndex, given);
}

void RunScriptedCamera(int32_t camera, bool running) {
    InvokeNative("SET_CAM_ACTIVE", camera, running);
    InvokeNative("SET_CAM_PROPAGATE", camera, running);
}

void ActivateScriptedCams(bool on) {
    int32_t value = on ? 1 : 0;
    InvokeNative("ACTIVATE_SCRIPTED_CAMS", value, value);
}

void FadeIn() { InvokeNative("DO_SCREEN_FADE_IN", kFadeInMilliseconds); }

}  // namespace

// The active flag alone decides the direction, so each accepted press flips the state that
// SwitchOn or SwitchOff last left.
void CustomThread::PollActivationKey() {
    if (!editor::keys::Pressed(editor::keys::kF12)) return;
    int32_t playerIndex = editor::PlayerIndex();
    int32_t character = editor::PlayerCharacter(playerIndex);
    if (active) {
        SwitchOff(playerIndex);
    } else {
        SwitchOn(playerIndex, character);
    }
}

// Undoes SwitchOn while the handles are still valid: scripted cameras are switched off before this
// camera is stopped and destroyed, and the anchor goes only after the camera attached to it.
void CustomThread::SwitchOff(int32_t playerIndex) {
    GivePlayerControl(playerIndex, true);
    ActivateScriptedCams(false);
    RunScriptedCamera(camera, false);
    InvokeNative("DESTROY_CAM", camera);
    cmd::DeleteObject(&cameraAnchor);
    ShowRadarAndHud(true);
    active = false;
    FadeIn();
}

void CustomThread::SwitchOn(int32_t playerIndex, int32_t character) {
    cmd::RequestStreamedTxd();
    ShowRadarAndHud(false);
    GivePlayerControl(playerIndex, false);

    // The native fills these through their addresses; if the host lacks it, they stay 0 and the
    // rig is built at the origin.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    InvokeNative("GET_CHAR_COORDINATES", character, &x, &y, &z);
    // Passes the address of camera to receive the handle, so this has to come before the calls
    // that take camera by value.
    InvokeNative("CREATE_CAM", kCameraType, &camera);
    InvokeNative("SET_CAM_POS", camera, x, y, z);
    cmd::CreateObject(kAnchorModel, x, y, z, &cameraAnchor, false);
    InvokeNative("SET_OBJECT_DYNAMIC", cameraAnchor, false);
    // As an argument word, int32_t{0} is the same 0 that false gives in the call above.
    InvokeNative("SET_OBJECT_VISIBLE", cameraAnchor, int32_t{0});
    InvokeNative("ATTACH_CAM_TO_OBJECT", camera, cameraAnchor);
    InvokeNative("POINT_CAM_AT_OBJECT", camera, cameraAnchor);

    // Drops the orbit left by an earlier activation, so each one begins from the same view.
    orbitDistance = editor::kStartDistance;
    orbitPitch = editor::kStartPitch;
    orbitYaw = editor::kStartYaw;
    SendOrbitOffset();

    InvokeNative("SET_CAM_FOV", camera, editor::kFieldOfView);
    // The camera is placed, attached and aimed before it goes live, so the view does not switch to
    // a half-built rig.
    RunScriptedCamera(camera, true);
    ActivateScriptedCams(true);
    // Set once the rig exists, so the next key press tears down handles that this method
    // requested.
    active = true;
    FadeIn();
}
