#pragma once
// The virtual-key codes of the keys and mouse buttons the editor polls.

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

}  // namespace editor::keys
