#include "tools/testhost/ProcessExit.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace testhost {

namespace {

// Every thread passes the executable's TLS callback when it starts, once the system has set it
// up; the ids of those that did are kept here.
constexpr int kMaxThreads = 4096;
std::atomic<DWORD> g_started[kMaxThreads];
std::atomic<int> g_startedCount{0};

void NTAPI OnThreadStart(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH) return;
    int index = g_startedCount.fetch_add(1);
    if (index < kMaxThreads) g_started[index].store(GetCurrentThreadId());
}

extern "C" __attribute__((section(".CRT$XLT"), used))
const PIMAGE_TLS_CALLBACK tessal_thread_start_callback = OnThreadStart;

bool HasStarted(DWORD thread) {
    int count = std::min(g_startedCount.load(), kMaxThreads);
    for (int i = 0; i < count; ++i) {
        if (g_started[i].load() == thread) return true;
    }
    return false;
}

}  // namespace

void WaitForThreadsToStart() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    DWORD self = GetCurrentThreadId();
    DWORD process = GetCurrentProcessId();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
        while (!HasStarted(entry.th32ThreadID) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    CloseHandle(snapshot);
}

}  // namespace testhost
