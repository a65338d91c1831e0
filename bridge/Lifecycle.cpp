#include "bridge/Lifecycle.h"

#include <atomic>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/Log.h"
#include "bridge/NativeThread.h"
#include "bridge/PassGate.h"
#include "platform/Platform.h"

namespace {

// How far the watcher has got, as the shutdown needs to know it.
enum class WatcherStage {
    NotEntered,  // created, its routine not begun: nothing of it is inside a pass or a log call
    Entered,
    Parked,     // out of its loop for good, outside every pass and log call, waiting to be ended
    Cancelled,  // the shutdown came first: the routine, should it ever begin, ends at once
};

ThreadRegistry* g_registry = nullptr;
std::atomic<bool> g_stop{false};
std::atomic<WatcherStage> g_watcherStage{WatcherStage::NotEntered};
platform::ThreadHandle g_watcher = nullptr;

// How long the shutdown waits, by the clock, for the watcher to finish a pass it has begun.
constexpr uint64_t kParkWaitMilliseconds = 3000;

bool Enter() {
    WatcherStage expected = WatcherStage::NotEntered;
    return g_watcherStage.compare_exchange_strong(expected, WatcherStage::Entered);
}

// Selects build 1.0.1's interface, as there is no other; but a host that does not hold that
// build's cells and routines where it has them is another build, and is left alone.
bool SelectTheGame() {
    uint32_t base = platform::HostModuleBase();
    LogInfo("Process base address: 0x%x", base);
    g_hostBaseDelta = base - host101::kPreferredBase;
    LogInfo("Using game version 1.0.1");
    g_game = &g_gameVersion101;
    if (const host101::FixedAddress* misplaced = FirstMisplacedAddress()) {
        LogWarn("The game is not version 1.0.1 (no %s at 0x%x): nothing is attached",
                misplaced->name, misplaced->address + g_hostBaseDelta);
        return false;
    }
    return true;
}

// Runs a pass over the registry whenever the host state changes, until the shutdown stops it.
void WatchTheState() {
    LogInfo("Awaiting game thread creation");
    int32_t remembered = 0;
    while (!g_stop.load()) {
        platform::SleepMilliseconds(1);
        int32_t state = g_game->Game_GetState();
        if (state == remembered) continue;
        remembered = state;
        for (NativeThread* thread : *g_registry) Attach(*thread);
    }
}

uint32_t WatcherMain() {
    if (Enter()) {
        if (SelectTheGame()) WatchTheState();
        g_watcherStage.store(WatcherStage::Parked);
    }
    platform::ParkUntilEnded();
    return 0;
}

// A watcher that has not entered its routine (the loader keeps a thread created during the
// load from starting until the load notification is over, so an unload right after the load
// finds it so) is cancelled at once; any other gets a bounded time to finish its pass and park.
void StopWatcher() {
    WatcherStage expected = WatcherStage::NotEntered;
    if (g_watcherStage.compare_exchange_strong(expected, WatcherStage::Cancelled)) return;
    uint64_t start = platform::MonotonicMilliseconds();
    while (g_watcherStage.load() != WatcherStage::Parked &&
           platform::MonotonicMilliseconds() - start < kParkWaitMilliseconds) {
        platform::SleepMilliseconds(1);
    }
}

}  // namespace

void LibraryLoad(ThreadRegistry& registry, NativeThread& editorThread) {
    ChainDefaultSinks();
    LogInfo("Korvath Tessal 0.3.0- Unsanctioned - Initialized");
    // Registered before the watcher starts, so the watcher never sees a registry being written,
    // whatever the platform's rules for new threads during a load notification.
    registry.push_back(&editorThread);
    g_registry = &registry;
    g_passGate.Open();
    g_watcher = platform::StartThread(WatcherMain);
}

void LibraryShutdown(ThreadRegistry& registry, bool processExiting) {
    g_stop.store(true);
    // The watcher gets a bounded time to finish the pass it may have under way and park; then,
    // whether it has or not, the gate closes, so that a pass stalled past the wait writes
    // nothing more, and the slots are given back with no pass writing. At process exit it is
    // already gone, wherever it was.
    if (!processExiting) {
        if (g_watcher) StopWatcher();
        g_passGate.Close();
    }

    for (NativeThread* thread : registry) Detach(*thread);

    if (g_watcher) {
        platform::EndThread(g_watcher, 1);
        platform::CloseThread(g_watcher);
        g_watcher = nullptr;
    }
    LogInfo("Tessal - Shutdown");
}
