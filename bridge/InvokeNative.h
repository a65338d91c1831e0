#pragma once
// Calls a host native by its name: fills a call record on the stack, hashes the name, looks the
// handler up and runs it. A native the host lacks is skipped. Nothing is cached.
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "bridge/IGame.h"
#include "bridge/NativeCallContext.h"

// Hashes `name`, looks up its handler and runs it on `context` if there is one; false when the
// host has none and the call was skipped. Inline, like the host address translation: it sits on
// the path of every native call.
inline bool CallNative(const char* name, NativeCallContext& context) {
    uint32_t hash = g_game->Script_HashString(name);
    NativeHandler handler = g_game->Script_GetNativeHandler(hash);
    if (!handler) return false;
    handler(&context);
    return true;
}

namespace native_word {
inline NativeWord From(int32_t value) { return FromInt(value); }
inline NativeWord From(uint32_t value) { return FromUnsigned(value); }
inline NativeWord From(float value) { return FromFloat(value); }
inline NativeWord From(bool value) { return FromBool(value); }
inline NativeWord From(const char* text) { return FromPointer(text); }
inline NativeWord From(int32_t* out) { return FromPointer(out); }
inline NativeWord From(float* out) { return FromPointer(out); }
}  // namespace native_word

// Runs the native with the arguments in word order (int32_t, uint32_t, float, bool, text, or
// the address of an int32_t or float out-slot) and returns argWords[0] after the call. A skipped
// native answers with its first argument word, except where that word held an address (a text,
// an out-slot): a place in this process's memory is no answer, and would differ from build to
// build, so such a call, like one without arguments, answers 0.
template <typename... Args>
NativeWord InvokeNative(const char* name, Args... args) {
    static_assert(sizeof...(Args) <= NativeCallContext::kMaxArgs);
    NativeCallContext context;
    context.resultPtr = context.argWords;
    context.argPtr = context.argWords;
    context.argCount = sizeof...(Args);
    context.dataCount = 0;
    context.argWords[0] = 0;
    int index = 0;
    ((context.argWords[index++] = native_word::From(args)), ...);
    (void)index;
    bool handled = CallNative(name, context);
    if constexpr (sizeof...(Args) > 0) {
        using First = std::tuple_element_t<0, std::tuple<Args...>>;
        if (!handled && std::is_pointer_v<First>) context.argWords[0] = 0;
    }
    return context.argWords[0];
}
