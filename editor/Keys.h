#pragma once
// The keys the editor reads and the three tests it applies to a key's state word (bit 15 down at
// the poll, bit 0 pressed since the previous poll of the same key).
#include <cstdint>

#include "platform/Platform.h"

namespace editor::keys {

inline constexpr int kLeftButton = 0x01;
inline constexpr int kRightButton = 0x02;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kA = 0x41;
inline constexpr int kD = 0x44;
inline constexpr int kS = 0x53;
inline constexpr int kW = 0x57;
inline constexpr int kF12 = 0x7B;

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
