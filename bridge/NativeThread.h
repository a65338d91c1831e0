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
// and releases that one. Run by the shutdown.
void Detach(NativeThread& thread);

#if TESSAL_HOST_32BIT
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(NativeThread, displacedThread) == 0xB0);
static_assert(offsetof(NativeThread, slotIndex) == 0xB4);
static_assert(offsetof(NativeThread, name) == 0xB8);
static_assert(sizeof(NativeThread) == 0xD0);
#pragma GCC diagnostic pop
#endif
