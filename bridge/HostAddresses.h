#pragma once
// Where build 1.0.1 keeps the things the bridge touches, relative to its preferred base.
// The calling conventions of the routines are given in HostAbi.h.
#include <cstdint>

namespace host101 {

inline constexpr uint32_t kPreferredBase = 0x400000;

inline constexpr uint32_t kActiveThread = 0x1A20520;  // pointer to the running script thread
inline constexpr uint32_t kThreadTable = 0x1B9B030;   // {array address, 16-bit count}
inline constexpr uint32_t kNextThreadId = 0x1A2051C;  // next-thread-id counter
inline constexpr uint32_t kThreadCount = 0x1A20514;   // script-thread counter
inline constexpr uint32_t kState = 0x142DE38;         // state value the watcher polls
inline constexpr uint32_t kFloatA = 0x10E7E78;
inline constexpr uint32_t kFloatB = 0x142E350;
inline constexpr uint32_t kValueA = 0x19DDDD0;
inline constexpr uint32_t kValueB = 0x19D1BA0;

inline constexpr uint32_t kNativeLookupRoutine = 0xA19FA0;
inline constexpr uint32_t kStringHashRoutine = 0xA1A070;
inline constexpr uint32_t kThreadUpdateRoutine = 0xE2BCD0;
inline constexpr uint32_t kThreadReleaseRoutine = 0xE2BD50;

}  // namespace host101
