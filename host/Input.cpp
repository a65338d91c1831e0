/*
 * Pressing or tapping a key latches a press, which the next poll reports once and then clears.
 */
#include "host/Input.h"

namespace host {

void Input::SetKey(int virtualKey, bool down) {
    Key& key = keys_[Index(virtualKey)];
    if (down && !key.down) key.pressedSincePoll = true;
    key.down = down;
}

void Input::TapKey(int virtualKey) {
    Key& key = keys_[Index(virtualKey)];
    key.pressedSincePoll = true;
    key.down = false;
}

int16_t Input::PollKey(int virtualKey) {
    if (recordPolls) polls.push_back(virtualKey);
    Key& key = keys_[Index(virtualKey)];
    // A held key reads 0x8001, then 0x8000; a tap reads 1, then 0.
    uint16_t word = (key.down ? 0x8000 : 0) | (key.pressedSincePoll ? 1 : 0);
    key.pressedSincePoll = false;
    return static_cast<int16_t>(word);
}

}  // namespace host
