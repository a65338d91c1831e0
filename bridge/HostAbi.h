#pragma once
// Binary interface of host build 1.0.1: calling conventions of its routines, the word of its
// native call record, and the handler type. The native build keeps the same shapes with
// pointer-sized words wherever the host would hold an address.
#include <cstdint>
#include <new>

#if defined(_WIN32) && !defined(_WIN64)
#define TESSAL_HOST_32BIT 1
#define HOST_THISCALL __attribute__((thiscall))
#define HOST_CDECL __attribute__((cdecl))
#else
#define TESSAL_HOST_32BIT 0
#define HOST_THISCALL
#define HOST_CDECL
#endif

namespace GameTypes {
class scrThread;

// The host's compiler gives a virtual destructor one slot, a deleting destructor taking a flags
// word; GCC would give it two and shift every later slot. So classes laid out for the host
// declare that slot as an ordinary virtual member and keep their C++ destructor non-virtual;
// this is what the member does: destroy the object as `Object`, and free it when bit 0 of
// `flags` asks for it. The call names `Object`'s own destructor: the destructors are not
// virtual, and the class may be an abstract base.
template <typename Object>
void* DestroyAs(Object* object, uint32_t flags) {
    object->Object::~Object();
    if (flags & 1) ::operator delete(object);
    return object;
}
}  // namespace GameTypes

// One argument word of a native call; also wide enough for an address.
using NativeWord = uintptr_t;

struct NativeCallContext;

// Routines of the host, as the bridge calls them:
//  - native lookup:  __cdecl, takes the 32-bit native hash, returns the handler or 0;
//  - string hash:    __cdecl, takes the address of a zero-terminated text, returns the hash;
//  - thread update:  __thiscall on the thread object, one 32-bit argument, 32-bit result;
//  - thread release: __thiscall on the thread object, no argument, 32-bit result;
//  - native handler: __cdecl, takes the address of the call record, returns nothing.
using NativeHandler = void(HOST_CDECL*)(NativeCallContext* context);
using NativeLookupRoutine = NativeHandler(HOST_CDECL*)(uint32_t nativeHash);
using StringHashRoutine = uint32_t(HOST_CDECL*)(const char* text);
using ThreadUpdateRoutine = uint32_t(HOST_THISCALL*)(GameTypes::scrThread* thread, uint32_t value);
using ThreadReleaseRoutine = uint32_t(HOST_THISCALL*)(GameTypes::scrThread* thread);
