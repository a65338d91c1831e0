/*
 * Carries out each game operation on one fixed host address: the table's address plus
 * g_hostBaseDelta, turned into a pointer by platform::HostMemory. Cells are read and written
 * through LoadShared and StoreShared, while routines are cast to their types from HostAbi.h and
 * called. Nothing is kept between calls, so the delta must be set before the first one.
 * FirstMisplacedAddress asks about the same addresses, and belongs before the first use of what it
 * checks.
 */
#include "bridge/GameVersion101.h"

#include "bridge/HostAddresses.h"
#include "bridge/Log.h"
#include "bridge/PassGate.h"
#include "bridge/SharedCell.h"
#include "platform/Platform.h"

// Unsigned, so a host loaded below its preferred base works too: at 0x350000 the delta wraps to
// 0xFFF50000, and 0xA19FA0 plus it wraps back to 0x969FA0.
uint32_t g_hostBaseDelta = 0;
IGame* g_game = nullptr;
GameVersion101 g_gameVersion101;

namespace {

// `T` must be the type the host keeps there; nothing here compares its size with `cell.width`.
template <typename T>
T& HostCell(const host101::FixedAddress& cell) {
    return *static_cast<T*>(platform::HostMemory(cell.address + g_hostBaseDelta));
}

template <typename Routine>
Routine HostRoutine(const host101::FixedAddress& routine) {
    return reinterpret_cast<Routine>(platform::HostMemory(routine.address + g_hostBaseDelta));
}

// Routines are asked about first: their `written` is false, so they would otherwise pass for
// readable cells.
platform::HostUse UseOf(const host101::FixedAddress& fixed) {
    if (fixed.isRoutine) return platform::HostUse::Call;
    return fixed.written ? platform::HostUse::ReadWrite : platform::HostUse::Read;
}

// Puts each address under exactly one need: kState gives true == true for ThePoll, kFloatA gives
// false == false for APass.
bool NeededBy(const host101::FixedAddress& fixed, HostNeed need) {
    bool polled = fixed.address == host101::kState.address;
    return polled == (need == HostNeed::ThePoll);
}

}  // namespace

// Goes in kAll's order and returns a pointer into that table, so the result stays valid.
const host101::FixedAddress* FirstMisplacedAddress(HostNeed need) {
    for (const host101::FixedAddress& fixed : host101::kAll) {
        if (!NeededBy(fixed, need)) continue;
        if (!platform::HostImageHolds(fixed.address + g_hostBaseDelta, fixed.width, UseOf(fixed))) {
            return &fixed;
        }
    }
    return nullptr;
}

GameTypes::scrThread* GameVersion101::Script_GetActiveThread() {
    return LoadShared(HostCell<GameTypes::scrThread*>(host101::kActiveThread));
}

void GameVersion101::Script_SetActiveThread(GameTypes::scrThread* thread) {
    StoreShared(HostCell<GameTypes::scrThread*>(host101::kActiveThread), thread);
}

NativeHandler GameVersion101::Script_GetNativeHandler(uint32_t nativeHash) {
    return HostRoutine<NativeLookupRoutine>(host101::kNativeLookupRoutine)(nativeHash);
}

// Hands out the host's own record, not a copy.
GameTypes::HostThreadTable* GameVersion101::Script_GetThreadTable() {
    return &HostCell<GameTypes::HostThreadTable>(host101::kThreadTable);
}

// The two counters are advanced only by attachment passes, so their writes go through the
// pass gate: a pass that resumes after the shutdown closed it leaves them alone, and logs no id
// it did not take.
int32_t GameVersion101::Script_NextThreadId() {
    // With the counter at 7 this returns 7 and leaves 8; once the gate is closed it still returns
    // 7, but the counter stays 7.
    int32_t& counter = HostCell<int32_t>(host101::kNextThreadId);
    int32_t id = LoadShared(counter);
    if (g_passGate.Pass([&] { StoreShared(counter, id + 1); })) {
        LogInfo("Script_NextThreadId %i", id);
    }
    return id;
}

void GameVersion101::Script_IncrementCount() {
    int32_t& counter = HostCell<int32_t>(host101::kThreadCount);
    g_passGate.Pass([&] { StoreShared(counter, LoadShared(counter) + 1); });
}

uint32_t GameVersion101::Script_UpdateThread(GameTypes::scrThread* thread, uint32_t value) {
    return HostRoutine<ThreadUpdateRoutine>(host101::kThreadUpdateRoutine)(thread, value);
}

uint32_t GameVersion101::Script_ReleaseThread(GameTypes::scrThread* thread) {
    return HostRoutine<ThreadReleaseRoutine>(host101::kThreadReleaseRoutine)(thread);
}

int32_t GameVersion101::Script_GetCount() {
    return LoadShared(HostCell<int32_t>(host101::kThreadCount));
}

float GameVersion101::Game_ReadFloatA() { return LoadShared(HostCell<float>(host101::kFloatA)); }

int32_t GameVersion101::Game_GetState() { return LoadShared(HostCell<int32_t>(host101::kState)); }

float GameVersion101::Game_ReadFloatB() { return LoadShared(HostCell<float>(host101::kFloatB)); }

uint32_t GameVersion101::Script_HashString(const char* text) {
    return HostRoutine<StringHashRoutine>(host101::kStringHashRoutine)(text);
}

uint32_t GameVersion101::Game_ReadValueA() {
    return LoadShared(HostCell<uint32_t>(host101::kValueA));
}

uint32_t GameVersion101::Game_ReadValueB() {
    return LoadShared(HostCell<uint32_t>(host101::kValueB));
}
