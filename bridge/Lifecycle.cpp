#include "bridge/Lifecycle.h"

#include <atomic>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/Log.h"
#include "bridge/NativeThread.h"
#include "platform/Platform.h"

namespace {

ThreadRegistry* g_registry = nullptr;
std::atomic<bool> g_stop{false};
// The watcher's word that it has left its loop and waits, outside every pass and every log call,
// to be ended.
std::atomic<bool> g_watcherParked{false};
platform::ThreadHandle g_watcher = nullptr;

// How long the shutdown waits for the watcher to finish a pass it has begun.
constexpr uint32_t kParkWaitMilliseconds = 3000;

uint32_t WatcherMain() {
    uint32_t base = platform::HostModuleBase();
    LogInfo("Process base address: 0x%x", base);
    g_hostBaseDelta = base - host101::kPreferredBase;
    LogInfo("Using game version 1.0.1");
    g_game = &g_gameVersion101;
    LogInfo("Awaiting game thread creation");

    int32_t remembered = 0;
    while (!g_stop.load()) {
        platform::SleepMilliseconds(1);
        int32_t state = g_game->Game_GetState();
        if (state == remembered) continue;
        remembered = state;
        for (NativeThread* thread : *g_registry) Attach(*thread);
    }
    g_watcherParked.store(true);
    platform::ParkUntilEnded();
    return 0;
}

void WaitForWatcherToPark() {
    for (uint32_t waited = 0; waited < kParkWaitMilliseconds && !g_watcherParked.load(); ++waited) {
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
    g_watcher = platform::StartThread(WatcherMain);
}

void LibraryShutdown(ThreadRegistry& registry, bool processExiting) {
    g_stop.store(true);
    // At process exit the watcher is already gone; otherwise it finishes its pass first, so the
    // slots are never given back while an attachment is under way.
    if (g_watcher && !processExiting) WaitForWatcherToPark();

    for (NativeThread* thread : registry) Detach(*thread);

    if (g_watcher) {
        platform::EndThread(g_watcher, 1);
        platform::CloseThread(g_watcher);
        g_watcher = nullptr;
    }
    LogInfo("Tessal - Shutdown");
}
