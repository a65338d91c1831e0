#pragma once
// The record a native's handler reads: where to put the result, the argument words, their count.
#include <cstddef>
#include <cstdint>

#include "bridge/HostAbi.h"

struct NativeCallContext {
    static constexpr int kMaxArgs = 16;

    NativeWord* resultPtr;  // always argWords: a result overwrites the first argument
    uint32_t argCount;
    NativeWord* argPtr;  // always argWords
    uint32_t dataCount;
    NativeWord argWords[kMaxArgs];
};

#if TESSAL_HOST_32BIT
static_assert(offsetof(NativeCallContext, resultPtr) == 0);
static_assert(offsetof(NativeCallContext, argCount) == 4);
static_assert(offsetof(NativeCallContext, argPtr) == 8);
static_assert(offsetof(NativeCallContext, dataCount) == 12);
static_assert(offsetof(NativeCallContext, argWords) == 16);
static_assert(sizeof(NativeCallContext) == 80);
#endif

// Word encodings shared by the caller and the host's handlers.
namespace native_word {

inline NativeWord FromInt(int32_t value) { return static_cast<uint32_t>(value); }
inline NativeWord FromUnsigned(uint32_t value) { return value; }
inline NativeWord FromFloat(float value) { return __builtin_bit_cast(uint32_t, value); }
inline NativeWord FromPointer(const void* address) { return reinterpret_cast<uintptr_t>(address); }
// A boolean word is cleared first and then only its lowest byte is set, so it reads 0 or 1.
inline NativeWord FromBool(bool value) {
    NativeWord word = 0;
    reinterpret_cast<uint8_t*>(&word)[0] = value ? 1 : 0;
    return word;
}

inline int32_t ToInt(NativeWord word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }
inline float ToFloat(NativeWord word) {
    return __builtin_bit_cast(float, static_cast<uint32_t>(word));
}
// Only the lowest byte of a boolean result counts.
inline bool ToBool(NativeWord word) { return reinterpret_cast<const uint8_t*>(&word)[0] != 0; }
template <typename T>
T* ToPointer(NativeWord word) {
    return reinterpret_cast<T*>(word);
}

}  // namespace native_word
