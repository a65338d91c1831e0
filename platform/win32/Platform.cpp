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

void EndThread(ThreadHandle thread, uint32_t exitCode) { TerminateThread(thread, exitCode); }

void CloseThread(ThreadHandle thread) { CloseHandle(thread); }

void ParkUntilEnded() {
    for (;;) Sleep(INFINITE);
}

void SleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

uint32_t HostModuleBase() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)));
}

void* HostMemory(uint32_t liveAddress) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(liveAddress));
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
