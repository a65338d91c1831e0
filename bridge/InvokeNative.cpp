/*
 * Resolves the handler afresh on every call; without one, the caller's record stays as it was.
 */
#include "bridge/InvokeNative.h"

#include "bridge/IGame.h"

bool CallNative(const char* name, NativeCallContext& context) {
    uint32_t hash = g_game->Script_HashString(name);
    NativeHandler handler = g_game->Script_GetNativeHandler(hash);
    if (!handler) return false;
    handler(&context);
    return true;
}
