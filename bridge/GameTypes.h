#pragma once
// The host's script-thread classes and its thread table, laid out as build 1.0.1 has them.
//
// The host's compiler gives a virtual destructor one slot that takes a flags word; GCC would
// give it two. So slot 0 is declared as an ordinary virtual member doing what a deleting
// destructor does, and the C++ destructors stay non-virtual: the host's slot order holds.
#include <cstddef>
#include <cstdint>
#include <new>

#include "bridge/HostAbi.h"

namespace GameTypes {

inline constexpr int32_t kStateRunnable = 0;
inline constexpr int32_t kStateRunning = 1;
inline constexpr int32_t kStateKilled = 2;

class scrThread {
public:
    // Slot 0: the host's deleting destructor. Bit 0 of `flags` asks to free the object.
    virtual void* DeletingDestructor(uint32_t flags) = 0;
    virtual uint32_t Reset(uint32_t scriptHash, uint32_t unused1, uint32_t unused2) = 0;
    virtual int32_t Run(uint32_t unused) = 0;
    virtual int32_t Update(uint32_t value) = 0;
    virtual void Kill() = 0;

    int32_t threadId = 0;  // 0 marks a free thread object
    uint32_t scriptHash = 0;
    int32_t state = 0;
    uint32_t resetWordsA[6] = {};
    uint8_t hostDataA[32] = {};
    uint32_t resetWordsB[4] = {};
    uint8_t hostDataB[20] = {};
    const char* exitReason = nullptr;

protected:
    scrThread() = default;
    ~scrThread() = default;
};

class KorvathThread : public scrThread {
public:
    uint8_t hostDataC[45] = {};
    uint8_t runFlag = 0;  // set to 1 by Reset
    uint8_t hostDataD[18] = {};

protected:
    KorvathThread() = default;
    ~KorvathThread() = default;
};

// What slot 0 does for a thread class whose C++ destructor is not virtual: destroy the object as
// `Thread`, and free it when bit 0 of `flags` asks for it. The call names `Thread`'s destructor
// itself: the destructors are not virtual, and the class may be an abstract base.
template <typename Thread>
void* DestroyAs(Thread* thread, uint32_t flags) {
    thread->Thread::~Thread();
    if (flags & 1) ::operator delete(thread);
    return thread;
}

// The record that holds the host's script-thread slots.
struct HostThreadTable {
    scrThread** array;  // one thread object per slot
    uint16_t count;
};

#if TESSAL_HOST_32BIT
// The classes are polymorphic, so offsetof is conditionally supported; GCC gives the real layout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(scrThread, threadId) == 0x04);
static_assert(offsetof(scrThread, scriptHash) == 0x08);
static_assert(offsetof(scrThread, state) == 0x0C);
static_assert(offsetof(scrThread, resetWordsA) == 0x10);
static_assert(offsetof(scrThread, hostDataA) == 0x28);
static_assert(offsetof(scrThread, resetWordsB) == 0x48);
static_assert(offsetof(scrThread, hostDataB) == 0x58);
static_assert(offsetof(scrThread, exitReason) == 0x6C);
static_assert(offsetof(KorvathThread, hostDataC) == 0x70);
static_assert(offsetof(KorvathThread, runFlag) == 0x9D);
static_assert(offsetof(KorvathThread, hostDataD) == 0x9E);
static_assert(sizeof(KorvathThread) == 176);
static_assert(offsetof(HostThreadTable, array) == 0 && offsetof(HostThreadTable, count) == 4);
#pragma GCC diagnostic pop
#endif

}  // namespace GameTypes
