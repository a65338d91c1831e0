#pragma once
// The one way the bridge reaches the host game: fifteen operations in the host layer's slot order.
#include <cstdint>

#include "bridge/GameTypes.h"

class IGame {
public:
    virtual GameTypes::scrThread* Script_GetActiveThread() = 0;
    virtual void Script_SetActiveThread(GameTypes::scrThread* thread) = 0;
    virtual NativeHandler Script_GetNativeHandler(uint32_t nativeHash) = 0;  // null: no native
    virtual GameTypes::HostThreadTable* Script_GetThreadTable() = 0;
    virtual int32_t Script_NextThreadId() = 0;
    virtual void Script_IncrementCount() = 0;
    virtual uint32_t Script_UpdateThread(GameTypes::scrThread* thread, uint32_t value) = 0;
    virtual uint32_t Script_ReleaseThread(GameTypes::scrThread* thread) = 0;
    virtual int32_t Script_GetCount() = 0;
    virtual float Game_ReadFloatA() = 0;
    virtual int32_t Game_GetState() = 0;
    virtual float Game_ReadFloatB() = 0;
    virtual uint32_t Script_HashString(const char* text) = 0;
    virtual uint32_t Game_ReadValueA() = 0;
    virtual uint32_t Game_ReadValueB() = 0;

protected:
    ~IGame() = default;
};

// The host module's load address minus its preferred base; set once by the watcher.
extern uint32_t g_hostBaseDelta;
// The active game interface; null until the watcher selects it.
extern IGame* g_game;
