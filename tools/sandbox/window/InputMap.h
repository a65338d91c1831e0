#pragma once
// The window's keyboard and mouse as the simulated host's input: the keys the editor polls by
// their virtual-key codes, the cursor in screen units, and the frame's motion and wheel.
#include <SDL.h>

#include <array>
#include <cstdint>

#include "editor/KeyCodes.h"
#include "host/Input.h"

namespace sandbox::window {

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
    // Sets the host's keys, cursor, motion and wheel for the next frame and starts gathering
    // the frame after it.
    void Apply(const DeviceState& devices, host::Input& input);

private:
    // Presses seen since the last frame, by binding: a click that is over before the frame
    // still reaches the editor as a press.
    std::array<bool, kKeyBindings.size()> pressed_{};
    int32_t dx_ = 0, dy_ = 0, wheel_ = 0;
};

}  // namespace sandbox::window
