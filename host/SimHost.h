#pragma once
// The simulated host game: build 1.0.1's script machinery at its addresses, its natives, the
// input devices and a small world. Frames advance only when asked, so a run is deterministic.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/GameTypes.h"
#include "bridge/HostAddresses.h"
#include "host/CallCounter.h"
#include "host/HostPages.h"
#include "host/HostThread.h"
#include "host/Input.h"
#include "host/NativeRegistry.h"
#include "host/World.h"

namespace host {

// Where a fixed cell of build 1.0.1 lives: the win32 test host puts each at its fixed address
// in its own image.
using CellPlacer = void* (*)(const host101::FixedAddress& cell);

struct HostOptions {
    uint32_t moduleBase = 0x400000;  // where the host module is loaded
    int slotCount = 32;              // slots of the thread table
    int occupiedSlots = 16;          // slots 0 .. occupiedSlots-1 hold running host threads
    int32_t threadCount = 4;         // the script-thread counter at start
    int32_t nextThreadId = 100;      // the next-thread-id counter at start
};

class SimHost {
public:
    // `placer`: where the fixed cells live; null keeps them inside this object. Every cell
    // starts at zero. The new host becomes the current one.
    explicit SimHost(const HostOptions& options = {}, CellPlacer placer = nullptr);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    static SimHost* Current() { return current_.load(); }
    // What a live address leads to in the current host (as Memory), null while there is none:
    // the native build's port hands this out as its memory function.
    static void* CurrentMemory(uint32_t liveAddress);

    // --- script machinery ---
    // The fixed cell, wherever it lives, as the host's own code reads and writes it.
    template <typename T>
    T& Cell(const host101::FixedAddress& cell) const {
        return *static_cast<T*>(cells_[host101::IndexOf(cell.address)]);
    }
    GameTypes::HostThreadTable& ThreadTable() const {
        // Found at compile time: a frame reaches the table once for every slot.
        constexpr size_t kIndex = host101::IndexOf(host101::kThreadTable.address);
        return *static_cast<GameTypes::HostThreadTable*>(cells_[kIndex]);
    }
    void SetState(int32_t state);
    int32_t State() const;
    // Called by SetState with the new value, after the cell holds it: a harness without a
    // watcher thread runs the watcher's pass here, on its own thread.
    std::function<void(int32_t state)> stateListener;
    GameTypes::scrThread* SlotThread(int slot) const;
    // The host's own thread object for the slot in its current table.
    HostThread& OwnThread(int slot) { return *ownThreads_[slot]; }
    // The thread object a slot holds instead of the host's own one (a plug-in's), or null.
    GameTypes::scrThread* ForeignThreadIn(int slot) const;
    // The first slot that holds one, or -1.
    int ForeignSlot() const;
    int SlotCount() const { return static_cast<int>(slots_.size()); }
    // The host kills whatever thread runs in the slot, through its class pointer.
    void KillSlot(int slot);
    // The host rebuilds its table: as many slots as before, each with a fresh thread object of
    // its own, running where its own thread ran before. The earlier objects stay alive.
    void RebuildThreadTable();
    // How often the plug-in has reached the host cell or routine at this fixed address through
    // the native build's host port (the 32-bit image is reached directly and counts nothing).
    uint64_t Accesses(const host101::FixedAddress& fixed) const;

    // The plug-in's Sleep, as this host offers it (the native port, the test host's patched
    // import): it sleeps for real, and the host counts it.
    void PluginSleep(uint32_t milliseconds);
    uint64_t PluginSleeps() const { return pluginSleeps_.load(); }
    // Returns once the watcher has made `polls` polls that began after this call, each a read of
    // the state and the pass it may start, as the host sees them through the watcher's sleeps:
    // it sleeps, polls, and sleeps again only when the poll's pass is over, so a poll that began
    // after the call is over when the second sleep after it begins. False when that did not
    // happen within `limit`. For a change of the state that has no effect a host could see
    // otherwise (a thread in a slot, a log line), this is how a harness knows the pass for it is
    // over, so that nothing it does next (a kill) can fall into that pass.
    bool WaitForWatcherPolls(uint64_t polls = 1,
                             std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    // Returns once a slot holds a thread object other than the host's own (a plug-in's) with the
    // state 1, which an insertion gives it last, after its slot and its id. False when that did
    // not happen within `limit`.
    bool WaitForRunningForeignThread(
        std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

    // The process's debugger output: every line the plug-in hands it, in order. Lines come from
    // any thread.
    void DebugOutput(const char* text);
    // The lines from index `first` on (all of them by default): a reader that holds `first`
    // lines already gets only the new ones.
    std::vector<std::string> DebuggerLines(size_t first = 0) const;
    bool echoDebugOutput = true;  // also copy each line to standard error
    // Called with each line as it arrives, on the thread that logged it.
    std::function<void(const char* text)> debugListener;

    // Runs first in each of the host's routines at a fixed address, on the thread that called it:
    // a test stalls routines or notes their callers here.
    std::function<void(const host101::FixedAddress& routine)> beforeRoutine;
    // Calls the plug-in made of the host's routines.
    std::vector<GameTypes::scrThread*> released;
    int updateCalls = 0;
    CallCounter hashCalls;
    CallCounter lookupCalls;

    // One frame: input settles, the world advances, every occupied slot is updated and run.
    void RunFrame();
    uint64_t frame() const { return frame_; }

    // --- host memory at build 1.0.1's addresses, relative to the module base ---
    uint32_t moduleBase() const { return options_.moduleBase; }
    // What a live address leads to (a cell, a routine), or null: the native build's port asks it
    // on every access of the plug-in, so it takes one multiplication and one table look, no scan.
    void* Memory(uint32_t liveAddress);
    // The protections of the pages that hold the fixed addresses, as the system reports them.
    HostPages pages;

    NativeRegistry natives;
    Input input;
    World world;

private:
    // Puts a fresh object of the host's own into every slot, running where `running` says; the
    // objects it replaces stay alive.
    void FillTable(const std::vector<bool>& running);

    static inline std::atomic<SimHost*> current_{nullptr};

    HostOptions options_;
    // Room for every fixed cell (wide enough for the native thread table's record), by its
    // place in host101::kAll; and what each fixed address leads to: a cell where it lives, a
    // routine its code.
    struct alignas(16) CellBytes {
        unsigned char bytes[16];
    };
    std::array<CellBytes, host101::kAll.size()> ownCells_{};
    std::array<void*, host101::kAll.size()> cells_{};
    std::vector<std::unique_ptr<HostThread>> ownThreads_;  // the current table's, by slot
    // Objects of earlier tables: a plug-in thread may still name one as displaced.
    std::vector<std::unique_ptr<HostThread>> retiredThreads_;
    std::vector<GameTypes::scrThread*> slots_;
    std::array<CallCounter, host101::kAll.size()> accesses_{};
    std::atomic<uint64_t> pluginSleeps_{0};
    mutable std::mutex debugMutex_;
    std::vector<std::string> debuggerLines_;
    uint64_t frame_ = 0;
};

// The simulated host's routine for a routine address of the table, with the host's calling
// convention; null for a cell.
const void* RoutineFor(const host101::FixedAddress& routine);

}  // namespace host
