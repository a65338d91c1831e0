#include "host/SimHost.h"

#include <cstdio>

#include "bridge/HostAddresses.h"
#include "bridge/SharedCell.h"

namespace host {

namespace {
std::atomic<SimHost*> g_current{nullptr};
}

namespace {
ScriptCellMap MapOf(ScriptCells& cells) {
    return {&cells.activeThread, &cells.threadTable, &cells.nextThreadId,
            &cells.threadCount,  &cells.state,       &cells.floatA,
            &cells.floatB,       &cells.valueA,      &cells.valueB};
}
}  // namespace

SimHost::SimHost(const HostOptions& options, const ScriptCellMap* cells)
    : world(input), options_(options), cells_(cells ? *cells : MapOf(ownCells_)) {
    *cells_.activeThread = nullptr;
    *cells_.nextThreadId = options.nextThreadId;
    *cells_.threadCount = options.threadCount;
    *cells_.state = 0;
    FillTable(options.slotCount, options.occupiedSlots);
    for (uint32_t address : {host101::kActiveThread, host101::kThreadTable, host101::kNextThreadId,
                             host101::kThreadCount, host101::kState, host101::kFloatA,
                             host101::kFloatB, host101::kValueA, host101::kValueB,
                             host101::kNativeLookupRoutine, host101::kStringHashRoutine,
                             host101::kThreadUpdateRoutine, host101::kThreadReleaseRoutine}) {
        accesses_[address] = 0;
    }
    world.RegisterNatives(natives);
    g_current.store(this);
}

SimHost::~SimHost() {
    SimHost* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

SimHost* SimHost::Current() { return g_current.load(); }

void SimHost::FillTable(int slotCount, int occupied) {
    ownThreads_.clear();
    slots_.clear();
    for (int slot = 0; slot < slotCount; ++slot) {
        auto thread = std::make_unique<HostThread>();
        if (slot < occupied) {
            thread->threadId = slot + 1;
            thread->state = GameTypes::kStateRunning;
        }
        slots_.push_back(thread.get());
        ownThreads_.push_back(std::move(thread));
    }
    StoreShared(cells_.threadTable->array, slots_.data());
    StoreShared(cells_.threadTable->count, static_cast<uint16_t>(slotCount));
}

void SimHost::RebuildThreadTable() {
    std::vector<std::unique_ptr<HostThread>> old = std::move(ownThreads_);
    int occupied = 0;
    while (occupied < static_cast<int>(old.size()) && old[occupied]->threadId != 0) ++occupied;
    FillTable(static_cast<int>(old.size()), occupied);
    // The old objects stay alive: a plug-in thread may still name one as displaced.
    for (auto& thread : old) ownThreads_.push_back(std::move(thread));
}

void SimHost::SetState(int32_t state) { StoreShared(*cells_.state, state); }

int32_t SimHost::State() const { return LoadShared(*cells_.state); }

GameTypes::scrThread* SimHost::SlotThread(int slot) const {
    return LoadShared(cells_.threadTable->array[slot]);
}

void SimHost::KillSlot(int slot) { CallKillSlot(SlotThread(slot)); }

void SimHost::RunFrame() {
    ++frame_;
    natives.frame = frame_;
    world.BeginFrame();
    int count = LoadShared(cells_.threadTable->count);
    for (int slot = 0; slot < count; ++slot) {
        GameTypes::scrThread* thread = SlotThread(slot);
        if (LoadShared(thread->threadId) == 0) continue;
        CallUpdateSlot(thread, 0);
        CallRunSlot(thread, 0);
    }
    input.EndFrame();
}

uint64_t SimHost::Accesses(uint32_t hostAddress) const {
    auto it = accesses_.find(hostAddress);
    return it == accesses_.end() ? 0 : it->second.load();
}

void SimHost::DebugOutput(const char* text) {
    if (echoDebugOutput) std::fputs(text, stderr);
    if (debugListener) debugListener(text);
    std::lock_guard<std::mutex> lock(debugMutex_);
    debuggerLines_.emplace_back(text);
}

std::vector<std::string> SimHost::DebuggerLines() const {
    std::lock_guard<std::mutex> lock(debugMutex_);
    return debuggerLines_;
}

void* SimHost::Memory(uint32_t liveAddress) {
    uint32_t address = liveAddress - options_.moduleBase + host101::kPreferredBase;
    auto counter = accesses_.find(address);
    if (counter != accesses_.end()) ++counter->second;
    switch (address) {
        case host101::kActiveThread: return cells_.activeThread;
        case host101::kThreadTable: return cells_.threadTable;
        case host101::kNextThreadId: return cells_.nextThreadId;
        case host101::kThreadCount: return cells_.threadCount;
        case host101::kState: return cells_.state;
        case host101::kFloatA: return cells_.floatA;
        case host101::kFloatB: return cells_.floatB;
        case host101::kValueA: return cells_.valueA;
        case host101::kValueB: return cells_.valueB;
        case host101::kNativeLookupRoutine: return reinterpret_cast<void*>(&NativeLookupRoutine);
        case host101::kStringHashRoutine: return reinterpret_cast<void*>(&StringHashRoutine);
        case host101::kThreadUpdateRoutine: return reinterpret_cast<void*>(&ThreadUpdateRoutine);
        case host101::kThreadReleaseRoutine: return reinterpret_cast<void*>(&ThreadReleaseRoutine);
        default: return nullptr;
    }
}

NativeHandler HOST_CDECL NativeLookupRoutine(uint32_t nativeHash) {
    SimHost* host = SimHost::Current();
    ++host->lookupCalls;
    return host->natives.Lookup(nativeHash);
}

uint32_t HOST_CDECL StringHashRoutine(const char* text) {
    ++SimHost::Current()->hashCalls;
    return HashString(text);
}

uint32_t HOST_THISCALL ThreadUpdateRoutine(GameTypes::scrThread*, uint32_t) {
    ++SimHost::Current()->updateCalls;
    return 0;
}

uint32_t HOST_THISCALL ThreadReleaseRoutine(GameTypes::scrThread* thread) {
    SimHost::Current()->released.push_back(thread);
    return 0;
}

}  // namespace host
