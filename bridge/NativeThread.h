#pragma once
// A plug-in script thread: a host thread object the host runs like its own, plus what the bridge
// needs to put it into the host's thread table and take it out again.
#include <cstdint>

#include "bridge/GameTypes.h"
#include "bridge/SharedCell.h"

class NativeThread : public GameTypes::KorvathThread {
public:
    static constexpr int kNameSize = 24;

    void* DeletingDestructor(uint32_t flags) override;
    uint32_t Reset(uint32_t scriptHash, uint32_t unused1, uint32_t unused2) override;
    int32_t Run(uint32_t unused) override;
    int32_t Update(uint32_t value) override;
    void Kill() override;
    // One step of the thread's own logic, run by Run while the thread is the host's active one.
    virtual void Tick() = 0;

    bool IsAttached() const { return LoadShared(displacedThread) != nullptr; }
    const char* Name() const { return name; }
    // What Reset does, through the pass gate: the writes, and then its line, only if the gate
    // let them happen. False when it was closed and nothing happened.
    bool ResetThroughGate(uint32_t scriptHash);

    GameTypes::scrThread* displacedThread = nullptr;  // host thread whose slot this one holds
    int32_t slotIndex = -1;
    char name[kNameSize] = {};

    ~NativeThread();

protected:
    explicit NativeThread(const char* threadName);
};

// Puts the thread into the host's thread table (again, in the slot it holds), or restarts it
// after a kill, as the host state demands. Run by the watcher for every registered thread
// whenever the host state changes; writes nothing once the pass gate is closed.
void Attach(NativeThread& thread);

// Gives the thread's slot back to the host thread it displaced, if the thread still holds it,
// and releases that one and every one whose claim a rebuild of the host's table made it give
// up. Run by the shutdown.
void Detach(NativeThread& thread);

// The host's slots below its script-thread count plus this margin are left to the host: an
// insertion searches from there.
inline constexpr int32_t kFirstSlotMargin = 10;
// The first slot from `start` on whose thread object is free, or -1.
int32_t FreeSlotFrom(const GameTypes::HostThreadTable& table, int32_t start);

// How many given-up claims the library keeps for the shutdown to release, over all its threads;
// a host thread given up beyond them stays with the host unreleased.
inline constexpr int kMaxGivenUpClaims = 1024;

#if TESSAL_HOST_32BIT
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(NativeThread, displacedThread) == 0xB0);
static_assert(offsetof(NativeThread, slotIndex) == 0xB4);
static_assert(offsetof(NativeThread, name) == 0xB8);
static_assert(sizeof(NativeThread) == 0xD0);
#pragma GCC diagnostic pop
#endif
