#include <windows.h>

#include <cstring>

#include "platform/Platform.h"

namespace platform {

namespace {
DWORD WINAPI ThreadEntry(LPVOID routine) { return reinterpret_cast<ThreadRoutine>(routine)(); }
}  // namespace

ThreadHandle StartThread(ThreadRoutine routine) {
    return CreateThread(nullptr, 0, ThreadEntry, reinterpret_cast<LPVOID>(routine), 0, nullptr);
}

namespace {

// Wine can lose the whole process when a thread is ended in its first moments, while it still
// sets itself up. A thread created during the load is that young when an unload follows the
// load at once, so ending it waits until it is this old; any older thread is ended at once.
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

bool OwnModulePath(char* buffer, size_t size) {
    static const int anchor = 0;  // any global of this library names its module
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&anchor), &self)) {
        return false;
    }
    DWORD length = GetModuleFileNameA(self, buffer, static_cast<DWORD>(size));
    return length > 0 && length < size;  // length == size means the path was cut
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void DebugOutput(const char* text) { OutputDebugStringA(text); }

int16_t KeyState(int virtualKey) { return GetAsyncKeyState(virtualKey); }

}  // namespace platform
