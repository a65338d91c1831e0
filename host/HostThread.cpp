/*
 * Host thread whose methods count calls and hand back the stored state unchanged, with free
 * functions that reach them by index through the raw class pointer, not by a C++ virtual call.
 */
#include "host/HostThread.h"

namespace host {

void* HostThread::DeletingDestructor(uint32_t flags) { return GameTypes::DestroyAs(this, flags); }

uint32_t HostThread::Reset(uint32_t hash, uint32_t, uint32_t) {
    scriptHash = hash;
    state = GameTypes::kStateRunnable;
    return 0;
}

int32_t HostThread::Run(uint32_t) {
    ++runs;
    return state;
}

int32_t HostThread::Update(uint32_t) {
    ++updates;
    return state;
}

void HostThread::Kill() { state = GameTypes::kStateKilled; }

namespace {

// Must match the order of the thread class's virtual methods; a shifted index would call another
// method, perhaps with the wrong signature.
enum Slot { kDestructor = 0, kReset = 1, kRun = 2, kUpdate = 3, kKill = 4 };

template <typename Function>
Function SlotOf(GameTypes::scrThread* thread, Slot slot) {
    // The object's first word is its class pointer, so kUpdate (3) picks the table's fourth entry.
    void** classPointer = *reinterpret_cast<void***>(thread);
    return reinterpret_cast<Function>(classPointer[slot]);
}

using RunOrUpdate = int32_t(HOST_THISCALL*)(GameTypes::scrThread*, uint32_t);
using KillFn = void(HOST_THISCALL*)(GameTypes::scrThread*);

}  // namespace

int32_t CallRunSlot(GameTypes::scrThread* thread, uint32_t argument) {
    return SlotOf<RunOrUpdate>(thread, kRun)(thread, argument);
}

int32_t CallUpdateSlot(GameTypes::scrThread* thread, uint32_t argument) {
    return SlotOf<RunOrUpdate>(thread, kUpdate)(thread, argument);
}

void CallKillSlot(GameTypes::scrThread* thread) { SlotOf<KillFn>(thread, kKill)(thread); }

}  // namespace host
