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
// Set while the game stands refused: the watcher has said that it is not build 1.0.1 and has
// not found it whole since, so no thread of the plug-in has been in it.
std::atomic<bool> g_refused{false};

// How long the shutdown waits, by the clock, for the watcher to finish a pass it has begun.
constexpr uint64_t kParkWaitMilliseconds = 3000;

bool Enter() {
    WatcherStage expected = WatcherStage::NotEntered;
    return g_watcherStage.compare_exchange_strong(expected, WatcherStage::Entered);
}

// Selects build 1.0.1's interface, as there is no other. Whether the host holds what that
// build has where it has it is asked before each thing is first used.
void SelectTheGame() {
    uint32_t base = platform::HostModuleBase();
    LogInfo("Process base address: 0x%x", base);
    g_hostBaseDelta = base - host101::kPreferredBase;
    g_game = &g_gameVersion101;
}

// The build check: whether the host module holds what the watcher is about to use where build
// 1.0.1 has it. A game need not be whole when its watcher starts (a packed executable decrypts
// its code at its entry point, which runs while a plug-in loaded with it starts its watcher), so
// a need found amiss is asked again before it is next needed, kBuildChecks times at most; only
// the first refusal is logged. A game that stays amiss is another build, and is left alone.
class BuildCheck {
public:
    bool Holds(HostNeed need) {
        const host101::FixedAddress* misplaced = FirstMisplacedAddress(need);
        if (!misplaced) return true;
        if (failures_++ == 0) {
            g_refused.store(true);
            LogWarn("The game is not version 1.0.1 (no %s at 0x%x): nothing is attached",
                    misplaced->name, misplaced->address + g_hostBaseDelta);
        }
        return false;
    }
    bool GaveUp() const { return failures_ >= kBuildChecks; }
    // How long to wait before the state is asked about again: 1, 2, 4 ... milliseconds.
    uint64_t NextWait() const { return uint64_t{1} << (failures_ - 1); }

private:
    int failures_ = 0;
};

// Sleeps in the watcher's 1 ms steps, so that the stop flag is seen; false once it is set.
bool SleepUnlessStopped(uint64_t milliseconds) {
    for (uint64_t slept = 0; slept < milliseconds && !g_stop.load(); ++slept) {
        platform::SleepMilliseconds(1);
    }
    return !g_stop.load();
}

// The state can change only while it can be read, so until it can, it is asked about at
// growing intervals. False when the check gave up or the shutdown came first.
bool AwaitTheState(BuildCheck& check) {
    while (!check.Holds(HostNeed::ThePoll)) {
        if (check.GaveUp() || !SleepUnlessStopped(check.NextWait())) return false;
    }
    return true;
}

void SayTheGameIsWhole() {
    g_refused.store(false);
    LogInfo("Using game version 1.0.1");
}

// Runs a pass over the registry whenever the host state changes, until the shutdown stops it or
// the game stays amiss through every check. Once the game is whole, a poll is one sleep and one
// read of the state.
void WatchTheState(BuildCheck& check) {
    // A game that is whole already, as one usually is by now, says so at once, before the polls.
    bool whole = FirstMisplacedAddress(HostNeed::APass) == nullptr;
    if (whole) SayTheGameIsWhole();
    LogInfo("Awaiting game thread creation");
    int32_t remembered = 0;
    while (!g_stop.load()) {
        platform::SleepMilliseconds(1);
        int32_t state = g_game->Game_GetState();
        if (state == remembered) continue;
        remembered = state;
        // A game loaded while its code was still being unpacked has its code by the time its
        // state first changes.
        if (!whole) {
            if (!check.Holds(HostNeed::APass)) {
                if (check.GaveUp()) return;
                continue;
            }
            whole = true;
            SayTheGameIsWhole();
        }
        for (NativeThread* thread : *g_registry) Attach(*thread);
    }
}

uint32_t WatcherMain() {
    if (Enter()) {
        SelectTheGame();
        BuildCheck check;
        if (AwaitTheState(check)) WatchTheState(check);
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

    // A refused game never had a thread of the plug-in, as its refusal said: no line follows
    // for threads that never started.
    if (!g_refused.load()) {
        for (NativeThread* thread : registry) Detach(*thread);
    }

    if (g_watcher) {
        platform::EndThread(g_watcher, 1);
        platform::CloseThread(g_watcher);
        g_watcher = nullptr;
    }
    LogInfo("Tessal - Shutdown");
}
