#pragma once
// The keys the editor reads and the three tests it applies to a key's state word (bit 15 down at
// the poll, bit 0 pressed since the previous poll of the same key).
#include <cstdint>

#include "editor/KeyCodes.h"
#include "platform/Platform.h"

namespace editor::keys {

// Down now or any of bits 0 to 3: a press since the previous poll counts as held too.
inline constexpr int32_t kHeldMask = 0x8000F;

inline bool PressedWord(int16_t word) { return (word & 1) != 0; }
// The word is widened with its sign, so bit 15 reaches bit 19 of the mask.
inline bool HeldWord(int16_t word) { return (static_cast<int32_t>(word) & kHeldMask) != 0; }
inline bool NonzeroWord(int16_t word) { return word != 0; }

// Each of these polls the key once; polling clears its pressed bit for the next poll.
inline bool Pressed(int key) { return PressedWord(platform::KeyState(key)); }
inline bool Held(int key) { return HeldWord(platform::KeyState(key)); }
inline bool Nonzero(int key) { return NonzeroWord(platform::KeyState(key)); }

}  // namespace editor::keys
