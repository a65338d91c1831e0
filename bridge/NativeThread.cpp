#include "bridge/NativeThread.h"

#include <cstring>
#include <new>

#include "bridge/IGame.h"
#include "bridge/Log.h"
#include "bridge/PassGate.h"
#include "bridge/SharedCell.h"

namespace {
constexpr char kNormalExit[] = "Normal exit";
}  // namespace

PassGate g_passGate;

NativeThread::NativeThread(const char* threadName) {
    std::strncpy(name, threadName, kNameSize - 1);
}

NativeThread::~NativeThread() {
    if (IsAttached()) {
        LogWarn("[%s] Thread instance is being deleted while still hooked", name);
        LogInfo("[%s] Thread killed", name);
        StoreShared(state, GameTypes::kStateKilled);
    }
}

void* NativeThread::DeletingDestructor(uint32_t flags) { return GameTypes::DestroyAs(this, flags); }

uint32_t NativeThread::Reset(uint32_t hash, uint32_t, uint32_t) {
    ResetThroughGate(hash);
    return 0;
}

// The attachment resets on the watcher: the writes go through the pass gate like the rest of a
// pass, and the line says only what was done.
bool NativeThread::ResetThroughGate(uint32_t hash) {
    bool reset = g_passGate.Pass([&] {
        for (uint32_t& word : resetWordsA) StoreShared(word, 0u);
        for (uint32_t& word : resetWordsB) StoreShared(word, 0u);
        StoreShared(state, GameTypes::kStateRunnable);
        StoreShared(scriptHash, hash);
        StoreShared(exitReason, kNormalExit);
        StoreShared(runFlag, uint8_t{1});
    });
    if (reset) LogInfo("[%s] Thread reset", name);
    return reset;
}

int32_t NativeThread::Run(uint32_t) {
    GameTypes::scrThread* previous = g_game->Script_GetActiveThread();
    g_game->Script_SetActiveThread(this);
    if (LoadShared(state) != GameTypes::kStateKilled) Tick();
    g_game->Script_SetActiveThread(previous);
    return LoadShared(state);
}

int32_t NativeThread::Update(uint32_t value) {
    g_game->Script_UpdateThread(this, value);
    return LoadShared(state);
}

void NativeThread::Kill() {
    LogInfo("[%s] Thread killed", name);
    StoreShared(state, GameTypes::kStateKilled);
}

namespace {

bool HoldsItsSlot(const NativeThread& thread, const GameTypes::HostThreadTable& table) {
    int32_t slot = LoadShared(thread.slotIndex);
    return slot >= 0 && slot < LoadShared(table.count) && LoadShared(table.array[slot]) == &thread;
}

}  // namespace

int32_t FreeSlotFrom(const GameTypes::HostThreadTable& table, int32_t start) {
    int32_t count = LoadShared(table.count);
    for (int32_t slot = start < 0 ? 0 : start; slot < count; ++slot) {
        if (LoadShared(LoadShared(table.array[slot])->threadId) == 0) return slot;
    }
    return -1;
}

namespace {

// Host threads whose slot a thread gave up, for the shutdown to release: the watcher notes them
// under the pass gate, the shutdown reads them once the gate is closed.
struct GivenUpClaim {
    const NativeThread* thread;
    GameTypes::scrThread* displaced;
};
GivenUpClaim g_givenUp[kMaxGivenUpClaims];
int g_givenUpCount = 0;

// After a rebuild of the host's table the slot and the object in it are the host's again: the
// thread gives up its claim. The host thread it displaced, which the new table never held, is
// released by the shutdown, on the unloading thread, as every other one is: under the gate only
// stores run.
void GiveUpStaleClaim(NativeThread& thread) {
    g_passGate.Pass([&] {
        if (g_givenUpCount < kMaxGivenUpClaims) {
            g_givenUp[g_givenUpCount] = {&thread, LoadShared(thread.displacedThread)};
            ++g_givenUpCount;
        }
        StoreShared(thread.displacedThread, static_cast<GameTypes::scrThread*>(nullptr));
        StoreShared(thread.slotIndex, -1);
    });
}

// Releases the host threads that `thread` gave up, in the order it gave them up, and forgets them.
void ReleaseGivenUpClaims(const NativeThread& thread) {
    int kept = 0;
    for (int i = 0; i < g_givenUpCount; ++i) {
        if (g_givenUp[i].thread == &thread) {
            g_game->Script_ReleaseThread(g_givenUp[i].displaced);
        } else {
            g_givenUp[kept++] = g_givenUp[i];
        }
    }
    g_givenUpCount = kept;
}

// The insertion: a thread that still holds its slot keeps it, so it is never in two slots and
// nothing is displaced twice; any other takes the first free slot from the count plus ten.
void Insert(NativeThread& thread) {
    LogInfo("[%s] Thread started", thread.name);
    GameTypes::HostThreadTable* table = g_game->Script_GetThreadTable();
    g_game->Script_IncrementCount();
    if (!g_passGate.IsOpen()) return;  // the shutdown has closed it: the pass ends here
    int32_t start = g_game->Script_GetCount() + kFirstSlotMargin;
    LogInfo("Script_GetCount(%i)", start);

    bool attached = thread.IsAttached();
    int32_t slot = attached ? LoadShared(thread.slotIndex) : FreeSlotFrom(*table, start);
    if (slot < 0) return;
    bool placed = g_passGate.Pass([&] {
        if (attached) return;
        StoreShared(thread.displacedThread, LoadShared(table->array[slot]));
        StoreShared(thread.slotIndex, slot);
        StoreShared(table->array[slot], static_cast<GameTypes::scrThread*>(&thread));
    });
    if (!placed || !thread.ResetThroughGate(g_game->Script_HashString(thread.name))) return;
    int32_t id = g_game->Script_NextThreadId();
    g_passGate.Pass([&] {
        StoreShared(thread.threadId, id);
        StoreShared(thread.state, GameTypes::kStateRunning);
    });
}

}  // namespace

void Attach(NativeThread& thread) {
    if (!g_passGate.IsOpen()) return;
    int32_t hostState = g_game->Game_GetState();
    if (hostState <= 1) {
        if (thread.IsAttached() && !HoldsItsSlot(thread, *g_game->Script_GetThreadTable())) {
            GiveUpStaleClaim(thread);
        }
        Insert(thread);
    } else if (LoadShared(thread.state) == GameTypes::kStateKilled) {
        // A pass that the shutdown overtook, here in the reset's line, says no more.
        if (thread.ResetThroughGate(g_game->Script_HashString(thread.name)) &&
            g_passGate.IsOpen()) {
            LogInfo("[%s] Thread restarted", thread.name);
        }
    }
}

// The slot goes back only if the thread still holds it: after a rebuild of the host's table it
// belongs to the host's new thread object, and the displaced one is released all the same, as
// are those the thread gave up at earlier rebuilds.
void Detach(NativeThread& thread) {
    LogInfo("[%s] Thread Terminated", thread.name);
    GameTypes::scrThread* displaced = LoadShared(thread.displacedThread);
    if (displaced) {
        GameTypes::HostThreadTable* table = g_game->Script_GetThreadTable();
        if (HoldsItsSlot(thread, *table)) {
            StoreShared(table->array[LoadShared(thread.slotIndex)], displaced);
        }
    }
    StoreShared(thread.state, GameTypes::kStateKilled);
    StoreShared(thread.threadId, 0);
    if (displaced) g_game->Script_ReleaseThread(displaced);
    ReleaseGivenUpClaims(thread);
    StoreShared(thread.displacedThread, static_cast<GameTypes::scrThread*>(nullptr));
    StoreShared(thread.slotIndex, -1);
}
