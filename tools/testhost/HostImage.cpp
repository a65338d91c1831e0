/*
 * Makes the host's fixed addresses usable inside this executable, by keeping a large zero-filled
 * area in its image and shifting each address by the distance between the actual and the preferred
 * base. Live does that shift for all the others. CheckImageCoversFixedAddresses belongs before any
 * write or protection change, since those don't check the range themselves. WriteRoutineStubs
 * belongs before ProtectPage, because WriteJump leaves its page readable, writable and executable
 * whatever it was before.
 */
#include "tools/testhost/HostImage.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bridge/HostAddresses.h"
#include "host/HostPages.h"
#include "host/SimHost.h"

namespace testhost {

namespace {

// Big enough that, placed behind the code, it reaches past the last fixed address; being
// zero-filled it costs no file space, and since it belongs to the image Wine puts nothing else
// (no heap, no other module) at those addresses.
constexpr size_t kAreaSize = 0x1C00000;
alignas(4096) uint8_t g_area[kAreaSize];

}  // namespace

uint32_t ImageBase() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)));
}

// Unsigned, so a lower actual base works too: loaded at 0x300000 with a preferred base of
// 0x400000, the delta is 0xFFF00000, and in Live 0x500000 wraps round to 0x400000.
uint32_t BaseDelta() { return ImageBase() - host101::kPreferredBase; }

void* Live(uint32_t hostAddress) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(hostAddress + BaseDelta()));
}

const uint8_t* AreaBegin() { return g_area; }
size_t AreaSize() { return kAreaSize; }

std::string CheckImageCoversFixedAddresses() {
    uintptr_t begin = reinterpret_cast<uintptr_t>(g_area);
    uintptr_t end = begin + kAreaSize;
    for (const host101::FixedAddress& fixed : host101::kAll) {
        uintptr_t live = reinterpret_cast<uintptr_t>(Live(fixed.address));
        // The end is exclusive and the whole width must fit: a 4-byte cell at end - 4 passes, one
        // at end - 3 does not. The first misfit is reported; an empty text means that all fit.
        if (live < begin || live + fixed.width > end) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "the %s at 0x%x (live 0x%lx) lies outside the host area 0x%lx-0x%lx",
                          fixed.name, static_cast<unsigned>(fixed.address),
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
    // The jump counts from the byte after its own 5: from 0x1000 to 0x1800 the offset is 0x7FB.
    int32_t offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(target) -
                                          reinterpret_cast<uintptr_t>(at + 5));
    at[0] = 0xE9;  // jmp rel32
    std::memcpy(at + 1, &offset, sizeof offset);
    FlushInstructionCache(GetCurrentProcess(), at, 5);
    return true;
}

void* PlaceAtFixedAddress(const host101::FixedAddress& cell) { return Live(cell.address); }

bool WriteRoutineStubs() {
    bool written = true;
    for (const host101::FixedAddress& fixed : host101::kAll) {
        // The call comes first and &= does not short-circuit, so one failure doesn't keep the
        // remaining stubs from being written.
        if (fixed.isRoutine) written &= WriteJump(fixed.address, host::RoutineFor(fixed));
    }
    return written;
}

uint32_t WindowsProtection(uint8_t access) {
    switch (access) {
        case host::kReadOnly: return PAGE_READONLY;
        case host::kReadWrite: return PAGE_READWRITE;
        case host::kReadExecute: return PAGE_EXECUTE_READ;
        case host::kReadWriteExecute: return PAGE_EXECUTE_READWRITE;
        case platform::kPageExecute: return PAGE_EXECUTE;
        default: return PAGE_NOACCESS;  // and write-only, which Windows does not have
    }
}

// Protection applies to whole pages, so it changes for everything else on that page too, and the
// last call for a page wins.
bool ProtectPage(const host101::FixedAddress& fixed, uint8_t access) {
    DWORD old = 0;
    return VirtualProtect(Live(host::PageOf(fixed.address)), host::kPageSize,
                          WindowsProtection(access), &old);
}

void UnprotectPages() {
    for (const host101::FixedAddress& fixed : host101::kAll) {
        // Routine pages stay executable because the jumps of WriteRoutineStubs run from them.
        ProtectPage(fixed, fixed.isRoutine ? host::kReadWriteExecute : host::kReadWrite);
    }
}

std::filesystem::path ExecutableDirectory() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The length leaves out the NUL; on failure it is 0, and the path comes out empty.
    return std::filesystem::path(std::wstring(path, length)).parent_path();
}

}  // namespace testhost
