#include "bridge/NativeThread.h"

#include <cstring>
#include <new>

#include "bridge/IGame.h"
#include "bridge/Log.h"
#include "bridge/SharedCell.h"

namespace {
constexpr char kNormalExit[] = "Normal exit";
// The host's slots below its script-thread count plus this margin are left to the host.
constexpr int32_t kFirstSlotMargin = 10;
}  // namespace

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
    LogInfo("[%s] Thread reset", name);
    for (uint32_t& word : resetWordsA) StoreShared(word, 0u);
    for (uint32_t& word : resetWordsB) StoreShared(word, 0u);
    StoreShared(state, GameTypes::kStateRunnable);
    StoreShared(scriptHash, hash);
    StoreShared(exitReason, kNormalExit);
    StoreShared(runFlag, uint8_t{1});
    return 0;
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
    return thread.slotIndex < table.count && LoadShared(table.array[thread.slotIndex]) == &thread;
}

void Insert(NativeThread& thread) {
    LogInfo("[%s] Thread started", thread.name);
    GameTypes::HostThreadTable* table = g_game->Script_GetThreadTable();
    g_game->Script_IncrementCount();
    int32_t start = g_game->Script_GetCount() + kFirstSlotMargin;
    LogInfo("Script_GetCount(%i)", start);

    int32_t count = table->count;
    int32_t slot = start < 0 ? 0 : start;
    while (slot < count && LoadShared(table->array[slot]->threadId) != 0) ++slot;
    if (slot >= count) return;

    thread.displacedThread = table->array[slot];
    thread.slotIndex = slot;
    StoreShared(table->array[slot], static_cast<GameTypes::scrThread*>(&thread));
    thread.Reset(g_game->Script_HashString(thread.name), 0, 0);
    StoreShared(thread.threadId, g_game->Script_NextThreadId());
    StoreShared(thread.state, GameTypes::kStateRunning);
}

}  // namespace

void Attach(NativeThread& thread) {
    int32_t hostState = g_game->Game_GetState();
    if (hostState <= 1) {
        if (thread.IsAttached()) {
            // Still in its slot: it stays there, once. If the host has rebuilt its table, the
            // slot and the thread it held are the host's again, and the thread goes in anew.
            if (HoldsItsSlot(thread, *g_game->Script_GetThreadTable())) return;
            thread.displacedThread = nullptr;
            thread.slotIndex = -1;
        }
        Insert(thread);
    } else if (LoadShared(thread.state) == GameTypes::kStateKilled) {
        thread.Reset(g_game->Script_HashString(thread.name), 0, 0);
        LogInfo("[%s] Thread restarted", thread.name);
    }
}

void Detach(NativeThread& thread) {
    LogInfo("[%s] Thread Terminated", thread.name);
    GameTypes::scrThread* displaced = thread.displacedThread;
    if (displaced) {
        StoreShared(g_game->Script_GetThreadTable()->array[thread.slotIndex], displaced);
    }
    StoreShared(thread.state, GameTypes::kStateKilled);
    StoreShared(thread.threadId, 0);
    if (displaced) g_game->Script_ReleaseThread(displaced);
    thread.displacedThread = nullptr;
    thread.slotIndex = -1;
}
