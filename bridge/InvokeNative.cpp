#include "bridge/InvokeNative.h"

#include "bridge/IGame.h"

void CallNative(const char* name, NativeCallContext& context) {
    uint32_t hash = g_game->Script_HashString(name);
    NativeHandler handler = g_game->Script_GetNativeHandler(hash);
    if (handler) handler(&context);
}
