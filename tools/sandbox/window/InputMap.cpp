/*
 * Turns SDL input into the steps that bring the simulated host's input up to date. OnEvent gathers
 * what happens between frames: presses, mouse motion and wheel movement. Take then compares the
 * devices' present state with the host's, adds what was gathered and starts gathering anew. Events
 * have to reach OnEvent before the Take of their frame, or a quick press is reported a frame late.
 */
#include "tools/sandbox/window/InputMap.h"

#include <algorithm>
#include <cmath>

namespace sandbox::window {

namespace {

bool Held(const DeviceState& devices, SDL_Scancode scancode) {
    return scancode != SDL_SCANCODE_UNKNOWN && devices.keyboard &&
           scancode < devices.keyboardSize && devices.keyboard[scancode] != 0;
}

// A binding with a mouse button ignores the keyboard; otherwise either of its two scancodes is
// enough.
bool Held(const DeviceState& devices, const KeyBinding& binding) {
    if (binding.mouseButton != 0) return (devices.mouseButtons & SDL_BUTTON(binding.mouseButton));
    return Held(devices, binding.scancode) || Held(devices, binding.otherScancode);
}

// Maps a pixel to 0..1, so 960 of 1280 gives 0.75; a window without size gives the middle, which
// avoids dividing by zero.
float Normalised(int position, int size) {
    if (size <= 0) return 0.5f;
    return std::clamp(static_cast<float>(position) / static_cast<float>(size), 0.0f, 1.0f);
}

}  // namespace

void InputMap::OnEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            // Auto-repeat of a held key would otherwise count as new presses, and Take would
            // release and press it again.
            if (event.key.repeat) return;
            for (size_t i = 0; i < kKeyBindings.size(); ++i) {
                const KeyBinding& binding = kKeyBindings[i];
                SDL_Scancode scancode = event.key.keysym.scancode;
                if (binding.mouseButton == 0 &&
                    (scancode == binding.scancode || scancode == binding.otherScancode)) {
                    pressed_[i] = true;
                }
            }
            return;
        case SDL_MOUSEBUTTONDOWN:
            for (size_t i = 0; i < kKeyBindings.size(); ++i) {
                // SDL numbers its buttons from 1, so keyboard bindings, whose button is 0, never
                // match.
                if (kKeyBindings[i].mouseButton == event.button.button) pressed_[i] = true;
            }
            return;
        case SDL_MOUSEMOTION:
            dx_ += event.motion.xrel;
            dy_ += event.motion.yrel;
            return;
        case SDL_MOUSEWHEEL: {
            // A smooth wheel reports parts of a notch; a plain one whole notches.
            float notches = event.wheel.preciseY != 0.0f ? event.wheel.preciseY
                                                         : static_cast<float>(event.wheel.y);
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            wheel_ += notches * kWheelCountsPerNotch;
            return;
        }
        default: return;
    }
}

std::vector<Action> InputMap::Take(const DeviceState& devices, const host::Input& now) {
    std::vector<Action> steps;
    for (size_t i = 0; i < kKeyBindings.size(); ++i) {
        int key = kKeyBindings[i].virtualKey;
        bool down = Held(devices, kKeyBindings[i]);
        bool wasDown = now.IsKeyDown(key);
        // With no press gathered, a step is needed only where the held state differs from the
        // host's.
        if (!pressed_[i]) {
            if (down != wasDown)
                steps.push_back(KeyStep{down ? KeyStep::Action::Down : KeyStep::Action::Up, key});
        } else if (down) {
            // Up and down again since the last frame: the host must see a new press.
            if (wasDown) steps.push_back(KeyStep{KeyStep::Action::Up, key});
            steps.push_back(KeyStep{KeyStep::Action::Down, key});
        } else {
            steps.push_back(KeyStep{KeyStep::Action::Tap, key});  // down and up before the frame
        }
    }
    Cursor cursor{Normalised(devices.mouseX, devices.width),
                  Normalised(devices.mouseY, devices.height)};
    if (cursor.x != now.cursorX || cursor.y != now.cursorY) steps.push_back(cursor);
    // Only whole counts are sent, and the fraction waits for a later frame: 50.5 sends 50 and
    // keeps 0.5, -50.5 sends -50 and keeps -0.5.
    int32_t wheel = static_cast<int32_t>(std::trunc(wheel_));
    if (wheel != 0) steps.push_back(Wheel{wheel});
    wheel_ -= static_cast<float>(wheel);
    // The motion last: a recording joins it to the frame after it as a drag.
    if (dx_ != 0 || dy_ != 0) steps.push_back(Mouse{dx_, dy_});
    // Presses and motion are used up by one Take; wheel_ is not cleared here because it still
    // holds its fraction.
    pressed_ = {};
    dx_ = dy_ = 0;
    return steps;
}

}  // namespace sandbox::window
