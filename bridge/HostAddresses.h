#pragma once
// Where build 1.0.1 keeps the things the bridge touches, relative to its preferred base: the
// cells it reads or writes and the routines it calls. The bridge, the simulated host and the
// win32 host image all take them from this one table. The calling conventions of the routines
// are given in HostAbi.h.
#include <array>
#include <cstddef>
#include <cstdint>

namespace host101 {

inline constexpr uint32_t kPreferredBase = 0x400000;

struct FixedAddress {
    const char* name;
    uint32_t address;
    // Bytes the bridge touches there in the 32-bit host; for a routine, the 5-byte jump that a
    // host image writes at its address.
    uint32_t width;
    bool isRoutine;
    bool written = false;  // a cell the bridge writes as well as reads
};

inline constexpr FixedAddress kActiveThread = {"active thread", 0x1A20520, 4, false, true};
// The record (array, count); the bridge writes elements of the array, not the record.
inline constexpr FixedAddress kThreadTable = {"thread table", 0x1B9B030, 8, false};
inline constexpr FixedAddress kNextThreadId = {"next thread id", 0x1A2051C, 4, false, true};
inline constexpr FixedAddress kThreadCount = {"script-thread count", 0x1A20514, 4, false, true};
inline constexpr FixedAddress kState = {"state", 0x142DE38, 4, false};  // the watcher polls it
inline constexpr FixedAddress kFloatA = {"float A", 0x10E7E78, 4, false};
inline constexpr FixedAddress kFloatB = {"float B", 0x142E350, 4, false};
inline constexpr FixedAddress kValueA = {"value A", 0x19DDDD0, 4, false};
inline constexpr FixedAddress kValueB = {"value B", 0x19D1BA0, 4, false};

inline constexpr FixedAddress kNativeLookupRoutine = {"native lookup routine", 0xA19FA0, 5, true};
inline constexpr FixedAddress kStringHashRoutine = {"string hash routine", 0xA1A070, 5, true};
inline constexpr FixedAddress kThreadUpdateRoutine = {"thread update routine", 0xE2BCD0, 5, true};
inline constexpr FixedAddress kThreadReleaseRoutine = {"thread release routine", 0xE2BD50, 5, true};

inline constexpr std::array<FixedAddress, 13> kAll = {
    kActiveThread,
    kThreadTable,
    kNextThreadId,
    kThreadCount,
    kState,
    kFloatA,
    kFloatB,
    kValueA,
    kValueB,
    kNativeLookupRoutine,
    kStringHashRoutine,
    kThreadUpdateRoutine,
    kThreadReleaseRoutine,
};

// Position of a fixed address in kAll; kAll.size() when it is none of them.
constexpr size_t IndexOf(uint32_t address) {
    for (size_t i = 0; i < kAll.size(); ++i) {
        if (kAll[i].address == address) return i;
    }
    return kAll.size();
}

}  // namespace host101
