#include "tools/sandbox/window/InputMap.h"

#include <algorithm>

namespace sandbox::window {

namespace {

bool Held(const DeviceState& devices, SDL_Scancode scancode) {
    return scancode != SDL_SCANCODE_UNKNOWN && devices.keyboard &&
           scancode < devices.keyboardSize && devices.keyboard[scancode] != 0;
}

bool Held(const DeviceState& devices, const KeyBinding& binding) {
    if (binding.mouseButton != 0) return (devices.mouseButtons & SDL_BUTTON(binding.mouseButton));
    return Held(devices, binding.scancode) || Held(devices, binding.otherScancode);
}

float Normalised(int position, int size) {
    if (size <= 0) return 0.5f;
    return std::clamp(static_cast<float>(position) / static_cast<float>(size), 0.0f, 1.0f);
}

}  // namespace

void InputMap::OnEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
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
                if (kKeyBindings[i].mouseButton == event.button.button) pressed_[i] = true;
            }
            return;
        case SDL_MOUSEMOTION:
            dx_ += event.motion.xrel;
            dy_ += event.motion.yrel;
            return;
        case SDL_MOUSEWHEEL: {
            int amount = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
            wheel_ += amount;
            return;
        }
        default: return;
    }
}

void InputMap::Apply(const DeviceState& devices, host::Input& input) {
    for (size_t i = 0; i < kKeyBindings.size(); ++i) {
        int key = kKeyBindings[i].virtualKey;
        bool down = Held(devices, kKeyBindings[i]);
        if (!pressed_[i]) {
            input.SetKey(key, down);
        } else if (down) {
            // Up and down again since the last frame: the host must see a new press.
            input.SetKey(key, false);
            input.SetKey(key, true);
        } else {
            input.TapKey(key);  // down and up again before the frame
        }
    }
    input.cursorX = Normalised(devices.mouseX, devices.width);
    input.cursorY = Normalised(devices.mouseY, devices.height);
    input.mouseDx = dx_;
    input.mouseDy = dy_;
    input.wheel = wheel_;
    pressed_ = {};
    dx_ = dy_ = wheel_ = 0;
}

}  // namespace sandbox::window
