#pragma once
#include "bridge/HostAddresses.h"
#include "bridge/IGame.h"

// Host build 1.0.1: every operation works on one fixed address plus the host base delta.
class GameVersion101 final : public IGame {
public:
    GameTypes::scrThread* Script_GetActiveThread() override;
    void Script_SetActiveThread(GameTypes::scrThread* thread) override;
    NativeHandler Script_GetNativeHandler(uint32_t nativeHash) override;
    GameTypes::HostThreadTable* Script_GetThreadTable() override;
    int32_t Script_NextThreadId() override;
    void Script_IncrementCount() override;
    uint32_t Script_UpdateThread(GameTypes::scrThread* thread, uint32_t value) override;
    uint32_t Script_ReleaseThread(GameTypes::scrThread* thread) override;
    int32_t Script_GetCount() override;
    float Game_ReadFloatA() override;
    int32_t Game_GetState() override;
    float Game_ReadFloatB() override;
    uint32_t Script_HashString(const char* text) override;
    uint32_t Game_ReadValueA() override;
    uint32_t Game_ReadValueB() override;
};

// The one instance, selected by the watcher.
extern GameVersion101 g_gameVersion101;

// What the watcher is about to use of the host: the state, which every poll reads, or all the
// rest, which a pass and the threads it attaches use.
enum class HostNeed { ThePoll, APass };

// The first fixed address of `need` that the host module does not hold as build 1.0.1 does (a
// cell in its image where the bridge may read it, and write it where it does; a routine in its
// code), or null. Costs no access to the host's memory, so a host that is another build is not
// touched.
const host101::FixedAddress* FirstMisplacedAddress(HostNeed need);
