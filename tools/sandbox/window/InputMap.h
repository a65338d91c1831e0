#pragma once
// The window's keyboard and mouse as the simulated host's input: the keys the editor polls by
// their virtual-key codes, the cursor in screen units, and the frame's motion and wheel. A
// frame's input comes out as play-script steps, so the window plays what a person does exactly
// as a script would, and a recording of those steps plays the same.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "editor/KeyCodes.h"
#include "host/Input.h"
#include "tools/sandbox/PlayScript.h"

namespace sandbox::window {

// One notch of a mouse wheel, as a game on Windows is handed it (WHEEL_DELTA). The editor adds
// 4 × counts / 500 to its orbit distance, so a notch takes the camera 0.96 of its distance units
// (2.1 world units) out or in; a notch forward (away from the player) is +120.
inline constexpr int kWheelCountsPerNotch = 120;

// A host key and where SDL reports it: one or two keyboard keys, or a mouse button.
struct KeyBinding {
    int virtualKey;
    SDL_Scancode scancode;
    SDL_Scancode otherScancode;  // the right-hand SHIFT or CTRL
    int mouseButton;             // SDL_BUTTON_*, 0 for a keyboard key
};

inline constexpr std::array<KeyBinding, 9> kKeyBindings = {{
    {editor::keys::kF12, SDL_SCANCODE_F12, SDL_SCANCODE_UNKNOWN, 0},
    {editor::keys::kLeftButton, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, SDL_BUTTON_LEFT},
    {editor::keys::kRightButton, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, SDL_BUTTON_RIGHT},
    {editor::keys::kShift, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, 0},
    {editor::keys::kControl, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, 0},
    {editor::keys::kW, SDL_SCANCODE_W, SDL_SCANCODE_UNKNOWN, 0},
    {editor::keys::kA, SDL_SCANCODE_A, SDL_SCANCODE_UNKNOWN, 0},
    {editor::keys::kS, SDL_SCANCODE_S, SDL_SCANCODE_UNKNOWN, 0},
    {editor::keys::kD, SDL_SCANCODE_D, SDL_SCANCODE_UNKNOWN, 0},
}};

// What the devices are doing at the start of a frame.
struct DeviceState {
    const Uint8* keyboard = nullptr;  // SDL_GetKeyboardState's array, by scancode
    int keyboardSize = 0;
    Uint32 mouseButtons = 0;  // SDL_GetMouseState's mask
    int mouseX = 0, mouseY = 0;
    int width = 1, height = 1;  // of the window: the host's whole screen
};

// Gathers the events between two frames and hands the host one frame's input.
class InputMap {
public:
    // Presses, mouse motion and the wheel; other events are ignored.
    void OnEvent(const SDL_Event& event);
    // The steps that give the host the next frame's input, given the host's input as it is
    // (only what changes comes out), and starts gathering the frame after it. No frame step.
    std::vector<Action> Take(const DeviceState& devices, const host::Input& now);

private:
    // Presses seen since the last frame, by binding: a click that is over before the frame
    // still reaches the editor as a press.
    std::array<bool, kKeyBindings.size()> pressed_{};
    int32_t dx_ = 0, dy_ = 0;
    float wheel_ = 0.0f;  // counts; a smooth wheel's part of a count waits for the next frame
};

}  // namespace sandbox::window
