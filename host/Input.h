#pragma once
// Keyboard and mouse of the simulated host. Key words follow GetAsyncKeyState: bit 15 while
// the key is down at the poll, bit 0 when it went down since the previous poll of the same key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class Input {
public:
    void SetKey(int virtualKey, bool down);
    // Down and up again between two polls: only bit 0 shows it.
    void TapKey(int virtualKey);
    int16_t PollKey(int virtualKey);
    // Every key polled, in order, while `recordPolls` is set.
    bool recordPolls = false;
    std::vector<int> polls;
    bool IsKeyDown(int virtualKey) const { return keys_[Index(virtualKey)].down; }

    float cursorX = 0.5f, cursorY = 0.5f;  // normalised screen units
    int32_t mouseDx = 0, mouseDy = 0;      // this frame's motion
    int32_t wheel = 0;                     // this frame's wheel motion

    // Motion and wheel are per frame: the next frame starts without them.
    void EndFrame() { mouseDx = mouseDy = wheel = 0; }

private:
    struct Key {
        bool down = false;
        bool pressedSincePoll = false;
    };
    static size_t Index(int virtualKey) { return static_cast<uint8_t>(virtualKey); }
    std::array<Key, 256> keys_{};
};

}  // namespace host
