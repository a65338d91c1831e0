/*
 * Keeps the simulated game's fixed cells, routine addresses and thread table, and lets a harness
 * drive them frame by frame. The constructor fills `cells_` with one pointer per fixed address,
 * and both the host's own `Cell` access and the plug-in's `Memory` calls end in that array. The
 * routines at the bottom are free functions without a host argument, so they reach their state
 * through `current_`. Cells and table slots shared with the plug-in's threads go through
 * `LoadShared` and `StoreShared`, while sleeps and debugger lines have an atomic and a mutex.
 */
#include "host/SimHost.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "bridge/SharedCell.h"
#include "host/WaitUntil.h"

namespace host {

namespace {

// The fixed addresses by a perfect hash: the top kMapBits bits of an address times kMapFactor
// differ for every two of them (the first odd factor for which they do), so an address can only
// be the one in its slot. A multiplication and a shift, no division.
constexpr uint32_t kMapBits = 6;
// The product wraps modulo 2^32 and the shift leaves 6 bits, so the result is 0 to 63 for any
// address and always a valid index into the 64-entry map.
constexpr uint32_t MapSlot(uint32_t address, uint32_t factor) {
    return (address * factor) >> (32 - kMapBits);
}
constexpr bool SlotsDiffer(uint32_t factor) {
    for (size_t i = 0; i < host101::kAll.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (MapSlot(host101::kAll[i].address, factor) ==
                MapSlot(host101::kAll[j].address, factor)) {
                return false;
            }
        }
    }
    return true;
}
// Searched at compile time. Steps of 2 keep the factor odd. Two equal addresses in `kAll`, or more
// than 64 of them, would leave no factor to find, and the build would fail.
constexpr uint32_t kMapFactor = [] {
    uint32_t factor = 0x9E3779B1u;  // any odd start spreads the bits
    while (!SlotsDiffer(factor)) factor += 2;
    return factor;
}();
// By slot: the fixed address there and its index into host101::kAll; kAll.size() where none is.
struct MapEntry {
    uint32_t address;
    uint32_t index;
};
constexpr auto kMapBySlot = [] {
    std::array<MapEntry, size_t{1} << kMapBits> map{};
    // An empty slot pairs address 0 with the "not found" index, so a lookup of address 0 that
    // lands on one still reports not found.
    map.fill({0, static_cast<uint32_t>(host101::kAll.size())});
    for (size_t i = 0; i < host101::kAll.size(); ++i) {
        map[MapSlot(host101::kAll[i].address, kMapFactor)] = {host101::kAll[i].address,
                                                              static_cast<uint32_t>(i)};
    }
    return map;
}();

size_t MapIndexOf(uint32_t address) {
    // Every address hashes to some slot, known or not, so the stored address must be compared
    // before the index counts.
    const MapEntry& entry = kMapBySlot[MapSlot(address, kMapFactor)];
    return entry.address == address ? entry.index : host101::kAll.size();
}

}  // namespace

NativeHandler HOST_CDECL NativeLookupRoutine(uint32_t nativeHash);
uint32_t HOST_CDECL StringHashRoutine(const char* text);
uint32_t HOST_THISCALL ThreadUpdateRoutine(GameTypes::scrThread* thread, uint32_t value);
uint32_t HOST_THISCALL ThreadReleaseRoutine(GameTypes::scrThread* thread);

const void* RoutineFor(const host101::FixedAddress& routine) {
    switch (routine.address) {
        case host101::kNativeLookupRoutine.address:
            return reinterpret_cast<const void*>(&NativeLookupRoutine);
        case host101::kStringHashRoutine.address:
            return reinterpret_cast<const void*>(&StringHashRoutine);
        case host101::kThreadUpdateRoutine.address:
            return reinterpret_cast<const void*>(&ThreadUpdateRoutine);
        case host101::kThreadReleaseRoutine.address:
            return reinterpret_cast<const void*>(&ThreadReleaseRoutine);
        default: return nullptr;
    }
}

SimHost::SimHost(const HostOptions& options, CellPlacer placer) : world(input), options_(options) {
    for (size_t i = 0; i < host101::kAll.size(); ++i) {
        const host101::FixedAddress& fixed = host101::kAll[i];
        if (fixed.isRoutine) {
            // A routine's entry is the address of code: it skips the placer and the zeroing below,
            // which would write over the function.
            cells_[i] = const_cast<void*>(RoutineFor(fixed));
            continue;
        }
        cells_[i] = placer ? placer(fixed) : ownCells_[i].bytes;
        std::memset(cells_[i], 0, fixed.width);
    }
    Cell<int32_t>(host101::kNextThreadId) = options.nextThreadId;
    Cell<int32_t>(host101::kThreadCount) = options.threadCount;
    std::vector<bool> running(options.slotCount, false);
    // Both bounds matter: with 32 slots and 16 occupied, slots 0 to 15 run; with more occupied
    // than slots, the loop stops at the table's end.
    for (int slot = 0; slot < options.slotCount && slot < options.occupiedSlots; ++slot) {
        running[slot] = true;
    }
    FillTable(running);
    world.RegisterNatives(natives);
    // Published last, so whoever finds this host through `Current` finds its cells, table and
    // natives filled in.
    current_.store(this);
}

SimHost::~SimHost() {
    SimHost* self = this;
    // Clears the pointer only if it still names this host, so destroying an older host leaves a
    // newer one current. A failed exchange overwrites its first argument, hence the local copy of
    // `this`.
    current_.compare_exchange_strong(self, nullptr);
}

void SimHost::FillTable(const std::vector<bool>& running) {
    std::vector<std::unique_ptr<HostThread>> fresh;
    for (bool runs : running) {
        fresh.push_back(std::make_unique<HostThread>());
        if (runs) {
            // The size already includes the new object, so slot 0 gets id 1 and slot 15 id 16; a
            // running thread never has id 0, which marks a slot as idle.
            fresh.back()->threadId = static_cast<int32_t>(fresh.size());
            fresh.back()->state = GameTypes::kStateRunning;
        }
    }
    // The table's record changes only with its size, so a rebuild writes nothing but the slots,
    // each with one store, as the plug-in's own writes into them are.
    if (slots_.size() != fresh.size()) {
        // Resizing may move the storage, so the array pointer is stored again together with the
        // count.
        slots_.assign(fresh.size(), nullptr);
        StoreShared(ThreadTable().array, slots_.data());
        StoreShared(ThreadTable().count, static_cast<uint16_t>(fresh.size()));
    }
    for (size_t slot = 0; slot < fresh.size(); ++slot) {
        StoreShared(slots_[slot], static_cast<GameTypes::scrThread*>(fresh[slot].get()));
    }
    // The old objects are retired only after each slot names a fresh one. Assigning over
    // `ownThreads_` without this would destroy threads that others may still point to.
    for (auto& thread : ownThreads_) retiredThreads_.push_back(std::move(thread));
    ownThreads_ = std::move(fresh);
}

void SimHost::RebuildThreadTable() {
    std::vector<bool> running;
    // Asks the host's own objects, not the slots, so a plug-in's thread has no say in what runs
    // and loses its slot in the rebuild.
    for (const auto& thread : ownThreads_) running.push_back(thread->threadId != 0);
    FillTable(running);
}

void SimHost::SetState(int32_t state) {
    StoreShared(Cell<int32_t>(host101::kState), state);
    if (stateListener) stateListener(state);
}

int32_t SimHost::State() const { return LoadShared(Cell<int32_t>(host101::kState)); }

GameTypes::scrThread* SimHost::SlotThread(int slot) const {
    return LoadShared(ThreadTable().array[slot]);
}

GameTypes::scrThread* SimHost::ForeignThreadIn(int slot) const {
    GameTypes::scrThread* thread = SlotThread(slot);
    return thread == ownThreads_[slot].get() ? nullptr : thread;
}

int SimHost::ForeignSlot() const {
    for (int slot = 0; slot < SlotCount(); ++slot) {
        if (ForeignThreadIn(slot)) return slot;
    }
    return -1;
}

void SimHost::KillSlot(int slot) { CallKillSlot(SlotThread(slot)); }

// The frame number and the cleared draw list must be in place before the threads run, since their
// natives use both; input closes its frame after the last thread.
void SimHost::RunFrame() {
    ++frame_;
    natives.frame = frame_;
    world.BeginFrame();
    int count = LoadShared(ThreadTable().count);
    for (int slot = 0; slot < count; ++slot) {
        // Read afresh for each slot, so a thread swapped in by an earlier slot's run takes part in
        // this same frame. Update and run then use the same pointer.
        GameTypes::scrThread* thread = SlotThread(slot);
        if (LoadShared(thread->threadId) == 0) continue;
        CallUpdateSlot(thread, 0);
        CallRunSlot(thread, 0);
    }
    input.EndFrame();
}

uint64_t SimHost::Accesses(const host101::FixedAddress& fixed) const {
    return accesses_[host101::IndexOf(fixed.address)].Value();
}

void SimHost::PluginSleep(uint32_t milliseconds) {
    // Counted before sleeping, so the count rises when a sleep begins, which is what
    // `WaitForWatcherPolls` relies on.
    pluginSleeps_.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool SimHost::WaitForWatcherPolls(uint64_t polls, std::chrono::milliseconds limit) const {
    // With 10 sleeps counted and one poll wanted, the target is 12: sleep 11 may follow a poll
    // already under way, and sleep 12 begins only after the next full poll.
    uint64_t target = PluginSleeps() + polls + 1;
    return WaitUntil([&] { return PluginSleeps() >= target; }, limit);
}

bool SimHost::WaitForRunningForeignThread(std::chrono::milliseconds limit) const {
    return WaitUntil(
        [&] {
            int slot = ForeignSlot();
            return slot >= 0 &&
                   LoadShared(ForeignThreadIn(slot)->state) == GameTypes::kStateRunning;
        },
        limit);
}

void SimHost::DebugOutput(const char* text) {
    if (echoDebugOutput) std::fputs(text, stderr);
    // Called outside the lock, so a listener may call `DebuggerLines` without deadlock; it will
    // not find this line there yet.
    if (debugListener) debugListener(text);
    std::lock_guard<std::mutex> lock(debugMutex_);
    debuggerLines_.emplace_back(text);
}

std::vector<std::string> SimHost::DebuggerLines(size_t first) const {
    std::lock_guard<std::mutex> lock(debugMutex_);
    if (first >= debuggerLines_.size()) return {};
    return {debuggerLines_.begin() + static_cast<std::ptrdiff_t>(first), debuggerLines_.end()};
}

void* SimHost::Memory(uint32_t liveAddress) {
    // Swaps the load base for the preferred one, as the map is keyed by preferred addresses: a
    // module at 0x10400000 turns 0x10401234 into `kPreferredBase` + 0x1234. Unsigned wrapping
    // keeps addresses below the base well defined.
    size_t index = MapIndexOf(liveAddress - options_.moduleBase + host101::kPreferredBase);
    if (index == host101::kAll.size()) return nullptr;
    accesses_[index].Count();
    return cells_[index];
}

void* SimHost::CurrentMemory(uint32_t liveAddress) {
    // Loaded once, so the null check and the call see the same pointer.
    SimHost* current = Current();
    return current ? current->Memory(liveAddress) : nullptr;
}

namespace {
// Needs a current host. The hook finishes before the caller counts or records anything, so a call
// stalled in it does not show in the counters yet.
SimHost* EnterRoutine(const host101::FixedAddress& routine) {
    SimHost* host = SimHost::Current();
    if (host->beforeRoutine) host->beforeRoutine(routine);
    return host;
}
}  // namespace

NativeHandler HOST_CDECL NativeLookupRoutine(uint32_t nativeHash) {
    SimHost* host = EnterRoutine(host101::kNativeLookupRoutine);
    host->lookupCalls.Count();
    return host->natives.Lookup(nativeHash);
}

uint32_t HOST_CDECL StringHashRoutine(const char* text) {
    EnterRoutine(host101::kStringHashRoutine)->hashCalls.Count();
    return HashString(text);
}

uint32_t HOST_THISCALL ThreadUpdateRoutine(GameTypes::scrThread*, uint32_t) {
    ++EnterRoutine(host101::kThreadUpdateRoutine)->updateCalls;
    return 0;
}

uint32_t HOST_THISCALL ThreadReleaseRoutine(GameTypes::scrThread* thread) {
    // Only notes the pointer, in call order; the thread object is neither freed nor changed.
    EnterRoutine(host101::kThreadReleaseRoutine)->released.push_back(thread);
    return 0;
}

}  // namespace host
