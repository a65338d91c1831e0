/*
 * Measures the cost of a load and unload cycle by taking a snapshot of the process before the
 * first cycle and another after the loop, then dividing the difference by the cycles completed.
 * Each cycle loads the library, waits for its watcher and unloads it; a failed step ends the loop
 * early, and the averages then divide by the cycles completed before it.
 */
#include "tools/testhost/Cycles.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace testhost {

namespace {

struct Holdings {
    DWORD handles = 0;
    uintptr_t nextHandle = 0;  // the value of a handle made now
    double workingSetMb = 0;
    double privateMb = 0;
};

Holdings Now() {
    Holdings now;
    GetProcessHandleCount(GetCurrentProcess(), &now.handles);
    // Made after the handle count is read, so the probe is not in it, and closed below so that it
    // adds nothing to later snapshots.
    HANDLE probe = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    now.nextHandle = reinterpret_cast<uintptr_t>(probe);
    CloseHandle(probe);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    now.workingSetMb = memory.WorkingSetSize / 1048576.0;
    now.privateMb = memory.PagefileUsage / 1048576.0;
    return now;
}

void Print(int cycle, const Holdings& now) {
    std::printf(
        "cycle %4d: %lu handles, next handle value 0x%lx, working set %.1f MB, "
        "private %.1f MB\n",
        cycle, static_cast<unsigned long>(now.handles), static_cast<unsigned long>(now.nextHandle),
        now.workingSetMb, now.privateMb);
    std::fflush(stdout);
}

}  // namespace

int RunCycles(KorvathHost& game, const std::filesystem::path& library, int count) {
    game.sim().echoDebugOutput = false;
    Holdings first = Now();
    Print(0, first);
    double unloadMs = 0;
    int cycle = 1;
    for (; cycle <= count; ++cycle) {
        std::string error;
        if (!game.Load(library, &error)) {
            std::fprintf(stderr, "cycle %d: %s\n", cycle, error.c_str());
            break;
        }
        if (!game.WaitForLogLine("[INFO] Awaiting game thread creation") ||
            !game.sim().WaitForWatcherPolls()) {
            std::fprintf(stderr, "cycle %d: the watcher never polled\n", cycle);
            break;
        }
        // The clock starts after both waits, so the mean covers Unload alone.
        auto start = std::chrono::steady_clock::now();
        if (!game.Unload()) {
            std::fprintf(stderr, "cycle %d: the library did not unload\n", cycle);
            break;
        }
        unloadMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (cycle % 100 == 0) Print(cycle, Now());
    }
    // A break leaves cycle at the one that failed, a full run at count + 1: failing in cycle 5
    // gives 4, finishing 100 gives 100.
    int done = cycle - 1;
    // Also taken when count is zero or less; the averages below divide by done.
    if (done == 0) return 1;
    Holdings last = Now();
    // The loop has already printed multiples of 100.
    if (done % 100 != 0) Print(done, last);
    // Handle values go up in steps of 4, so a rise of 160 over 10 cycles is 40 handles, or 4.00 a
    // cycle. Subtracting as double lets a fall show as negative instead of wrapping.
    std::printf(
        "one cycle: %.2f handles (by handle value %.2f), %.1f KB working set, %.1f KB "
        "private; an unload took %.2f ms on average\n",
        (static_cast<double>(last.handles) - first.handles) / done,
        (static_cast<double>(last.nextHandle) - first.nextHandle) / 4 / done,
        (last.workingSetMb - first.workingSetMb) * 1024 / done,
        (last.privateMb - first.privateMb) * 1024 / done, unloadMs / done);
    return done == count ? 0 : 1;
}

}  // namespace testhost
