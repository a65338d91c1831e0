#include "tools/testhost/HostImage.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bridge/HostAddresses.h"

namespace testhost {

namespace {

// Big enough that, placed behind the code, it reaches past the last fixed address; being
// zero-filled it costs no file space, and since it belongs to the image Wine puts nothing else
// (no heap, no other module) at those addresses.
constexpr size_t kAreaSize = 0x1C00000;
alignas(4096) uint8_t g_area[kAreaSize];

struct FixedRange {
    const char* what;
    uint32_t address;
    uint32_t width;
};

constexpr FixedRange kFixedRanges[] = {
    {"active thread", host101::kActiveThread, 4},
    {"thread table", host101::kThreadTable, 8},
    {"next thread id", host101::kNextThreadId, 4},
    {"thread count", host101::kThreadCount, 4},
    {"state", host101::kState, 4},
    {"float A", host101::kFloatA, 4},
    {"float B", host101::kFloatB, 4},
    {"value A", host101::kValueA, 4},
    {"value B", host101::kValueB, 4},
    {"native lookup routine", host101::kNativeLookupRoutine, 5},
    {"string hash routine", host101::kStringHashRoutine, 5},
    {"thread update routine", host101::kThreadUpdateRoutine, 5},
    {"thread release routine", host101::kThreadReleaseRoutine, 5},
};

}  // namespace

uint32_t ImageBase() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)));
}

uint32_t BaseDelta() { return ImageBase() - host101::kPreferredBase; }

void* Live(uint32_t hostAddress) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(hostAddress + BaseDelta()));
}

const uint8_t* AreaBegin() { return g_area; }
size_t AreaSize() { return kAreaSize; }

std::string CheckImageCoversFixedAddresses() {
    uintptr_t begin = reinterpret_cast<uintptr_t>(g_area);
    uintptr_t end = begin + kAreaSize;
    for (const FixedRange& range : kFixedRanges) {
        uintptr_t live = reinterpret_cast<uintptr_t>(Live(range.address));
        if (live < begin || live + range.width > end) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "the %s at 0x%x (live 0x%lx) lies outside the host area 0x%lx-0x%lx",
                          range.what, static_cast<unsigned>(range.address),
                          static_cast<unsigned long>(live), static_cast<unsigned long>(begin),
                          static_cast<unsigned long>(end));
            return text;
        }
    }
    return {};
}

bool WriteJump(uint32_t hostAddress, const void* target) {
    uint8_t* at = static_cast<uint8_t*>(Live(hostAddress));
    DWORD old = 0;
    // The page stays writable: host cells may share it.
    if (!VirtualProtect(at, 5, PAGE_EXECUTE_READWRITE, &old)) return false;
    int32_t offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(target) -
                                          reinterpret_cast<uintptr_t>(at + 5));
    at[0] = 0xE9;  // jmp rel32
    std::memcpy(at + 1, &offset, sizeof offset);
    FlushInstructionCache(GetCurrentProcess(), at, 5);
    return true;
}

host::ScriptCellMap FixedCells() {
    host::ScriptCellMap cells = {
        LiveCell<GameTypes::scrThread*>(host101::kActiveThread),
        LiveCell<GameTypes::HostThreadTable>(host101::kThreadTable),
        LiveCell<int32_t>(host101::kNextThreadId),
        LiveCell<int32_t>(host101::kThreadCount),
        LiveCell<int32_t>(host101::kState),
        LiveCell<float>(host101::kFloatA),
        LiveCell<float>(host101::kFloatB),
        LiveCell<uint32_t>(host101::kValueA),
        LiveCell<uint32_t>(host101::kValueB),
    };
    *cells.floatA = *cells.floatB = 0.0f;
    *cells.valueA = *cells.valueB = 0;
    return cells;
}

bool WriteRoutineStubs() {
    bool written = true;
    written &= WriteJump(host101::kNativeLookupRoutine,
                         reinterpret_cast<const void*>(&host::NativeLookupRoutine));
    written &= WriteJump(host101::kStringHashRoutine,
                         reinterpret_cast<const void*>(&host::StringHashRoutine));
    written &= WriteJump(host101::kThreadUpdateRoutine,
                         reinterpret_cast<const void*>(&host::ThreadUpdateRoutine));
    written &= WriteJump(host101::kThreadReleaseRoutine,
                         reinterpret_cast<const void*>(&host::ThreadReleaseRoutine));
    return written;
}

std::filesystem::path ExecutableDirectory() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(std::wstring(path, length)).parent_path();
}

}  // namespace testhost
