#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace platform {

namespace {
DWORD WINAPI ThreadEntry(LPVOID routine) { return reinterpret_cast<ThreadRoutine>(routine)(); }
}  // namespace

// The default stack size: the stack an ended thread leaves behind is no reason to ask for less.
// Windows frees it (but for XP and Server 2003); Wine frees none, and gives no thread less than
// 1 MB whatever is asked, so each load and unload there costs 1 MB all the same.
ThreadHandle StartThread(ThreadRoutine routine) {
    return CreateThread(nullptr, 0, ThreadEntry, reinterpret_cast<LPVOID>(routine), 0, nullptr);
}

namespace {

// Wine can lose the whole process when a thread is ended in its first moments, while it still
// sets itself up (unloading at once after each load, one process in ten died within 20 cycles).
// A thread created during the load is that young when an unload follows the load at once, so
// ending it waits until it is this old; any older thread is ended at once. Harmless on Windows:
// only an unload within 20 ms of its load waits, at most that long, and the young thread cannot
// run meanwhile (the loader, whose lock the unload holds, keeps it from starting), so the wait
// changes nothing but the time.
constexpr uint64_t kYoungestEndableMilliseconds = 20;

uint64_t AgeMilliseconds(HANDLE thread) {
    FILETIME created, exited, kernel, user, now;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return UINT64_MAX;
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& time) {
        return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
    };
    uint64_t age = ticks(now) > ticks(created) ? ticks(now) - ticks(created) : 0;
    return age / 10000;  // 100-nanosecond ticks
}

}  // namespace

void EndThread(ThreadHandle thread, uint32_t exitCode) {
    uint64_t age = AgeMilliseconds(thread);
    if (age < kYoungestEndableMilliseconds) {
        Sleep(static_cast<DWORD>(kYoungestEndableMilliseconds - age));
    }
    TerminateThread(thread, exitCode);
}

void CloseThread(ThreadHandle thread) { CloseHandle(thread); }

void ParkUntilEnded() {
    for (;;) Sleep(INFINITE);
}

void SleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

uint64_t MonotonicMilliseconds() { return GetTickCount64(); }

uint32_t HostModuleBase() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)));
}

namespace {

// Which uses each protection that Windows reports allows. A data page the game has written is
// PAGE_READWRITE (one not written yet PAGE_WRITECOPY), its code PAGE_EXECUTE_READ, or
// PAGE_EXECUTE_READWRITE where it keeps its code writable; a packed game's code may stay
// PAGE_READWRITE until its entry point has run. A guard page, or one without access, allows none.
bool Permits(DWORD protection, HostUse use) {
    switch (protection & ~static_cast<DWORD>(PAGE_NOCACHE | PAGE_WRITECOMBINE)) {
        case PAGE_READONLY: return use == HostUse::Read;
        case PAGE_READWRITE: return use != HostUse::Call;
        case PAGE_WRITECOPY: return use != HostUse::Call;
        case PAGE_EXECUTE: return use == HostUse::Call;
        case PAGE_EXECUTE_READ: return use != HostUse::ReadWrite;
        case PAGE_EXECUTE_READWRITE: return true;
        case PAGE_EXECUTE_WRITECOPY: return true;
        default: return false;
    }
}

}  // namespace

// Region by region, as the system maps them: each must belong to the host module's image, be
// committed and allow the use.
bool HostImageHolds(uint32_t liveAddress, uint32_t width, HostUse use) {
    const void* image = GetModuleHandleW(nullptr);
    uint64_t at = liveAddress;
    uint64_t end = at + width;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region;
        const void* address = reinterpret_cast<const void*>(static_cast<uintptr_t>(at));
        if (VirtualQuery(address, &region, sizeof region) != sizeof region) return false;
        if (region.AllocationBase != image || region.Type != MEM_IMAGE ||
            region.State != MEM_COMMIT || !Permits(region.Protect, use)) {
            return false;
        }
        at = reinterpret_cast<uintptr_t>(region.BaseAddress) + uint64_t{region.RegionSize};
    }
    return true;
}

bool OwnModulePath(char* buffer, size_t size) {
    static const int anchor = 0;  // any global of this library names its module
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&anchor), &self)) {
        return false;
    }
    // As long as the system takes a path, wherever the library lies: on the heap, for the stack
    // of the thread that loads the library has a size this library does not know.
    constexpr DWORD kUnits = kMaxPathUnits + 1;
    std::unique_ptr<wchar_t[]> wide(new wchar_t[kUnits]);
    DWORD length = GetModuleFileNameW(self, wide.get(), kUnits);
    if (length == 0 || length >= kUnits) return false;  // length == kUnits: the path was cut
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.get(), -1, buffer,
                               static_cast<int>(std::min<size_t>(size, INT32_MAX)), nullptr,
                               nullptr) > 0;
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void DebugOutput(const char* text) { OutputDebugStringA(text); }

int16_t KeyState(int virtualKey) { return GetAsyncKeyState(virtualKey); }

}  // namespace platform
