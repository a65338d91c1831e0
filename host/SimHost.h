#pragma once
// The simulated host game: build 1.0.1's script machinery at its addresses, its natives, the
// input devices and a small world. Frames advance only when asked, so a run is deterministic.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/GameTypes.h"
#include "host/HostThread.h"
#include "host/Input.h"
#include "host/NativeRegistry.h"
#include "host/World.h"

namespace host {

// The cells build 1.0.1 keeps at its fixed addresses.
struct ScriptCells {
    GameTypes::scrThread* activeThread = nullptr;
    GameTypes::HostThreadTable threadTable = {nullptr, 0};
    int32_t nextThreadId = 0;
    int32_t threadCount = 0;
    int32_t state = 0;
    float floatA = 0.0f;
    float floatB = 0.0f;
    uint32_t valueA = 0;
    uint32_t valueB = 0;
};

// Where each cell lives: inside the simulated host, or (in the win32 test host) at its address.
struct ScriptCellMap {
    GameTypes::scrThread** activeThread;
    GameTypes::HostThreadTable* threadTable;
    int32_t* nextThreadId;
    int32_t* threadCount;
    int32_t* state;
    float* floatA;
    float* floatB;
    uint32_t* valueA;
    uint32_t* valueB;
};

struct HostOptions {
    uint32_t moduleBase = 0x400000;  // where the host module is loaded
    int slotCount = 32;              // slots of the thread table
    int occupiedSlots = 16;          // slots 0 .. occupiedSlots-1 hold running host threads
    int32_t threadCount = 4;         // the script-thread counter at start
    int32_t nextThreadId = 100;      // the next-thread-id counter at start
};

class SimHost {
public:
    // `cells`: where the script cells live (the win32 test host passes its fixed addresses);
    // null keeps them inside this object. The new host becomes the current one.
    explicit SimHost(const HostOptions& options = {}, const ScriptCellMap* cells = nullptr);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    static SimHost* Current();

    // --- script machinery ---
    const ScriptCellMap& cells() const { return cells_; }
    void SetState(int32_t state);
    int32_t State() const;
    GameTypes::scrThread* SlotThread(int slot) const;
    HostThread& OwnThread(int slot) { return *ownThreads_[slot]; }
    int SlotCount() const { return static_cast<int>(slots_.size()); }
    // The host kills whatever thread runs in the slot, through its class pointer.
    void KillSlot(int slot);
    // The host rebuilds its table with fresh thread objects of its own.
    void RebuildThreadTable();
    // How often the plug-in has reached the host cell or routine at this fixed address through
    // the native build's host port (the 32-bit image is reached directly and counts nothing).
    uint64_t Accesses(uint32_t hostAddress) const;

    // The process's debugger output: every line the plug-in hands it, in order. Lines come from
    // any thread.
    void DebugOutput(const char* text);
    std::vector<std::string> DebuggerLines() const;
    bool echoDebugOutput = true;  // also copy each line to standard error
    // Called with each line as it arrives, on the thread that logged it.
    std::function<void(const char* text)> debugListener;

    // Calls the plug-in made of the host's routines.
    std::vector<GameTypes::scrThread*> released;
    int updateCalls = 0;
    std::atomic<uint64_t> hashCalls{0};
    std::atomic<uint64_t> lookupCalls{0};

    // One frame: input settles, the world advances, every occupied slot is updated and run.
    void RunFrame();
    uint64_t frame() const { return frame_; }

    // --- host memory at build 1.0.1's addresses, relative to the module base ---
    uint32_t moduleBase() const { return options_.moduleBase; }
    void* Memory(uint32_t liveAddress);

    NativeRegistry natives;
    Input input;
    World world;

private:
    void FillTable(int slotCount, int occupied);

    HostOptions options_;
    ScriptCells ownCells_;
    ScriptCellMap cells_;
    std::vector<std::unique_ptr<HostThread>> ownThreads_;
    std::vector<GameTypes::scrThread*> slots_;
    std::map<uint32_t, std::atomic<uint64_t>> accesses_;
    mutable std::mutex debugMutex_;
    std::vector<std::string> debuggerLines_;
    uint64_t frame_ = 0;
};

// The host's routines at their addresses, with the host's calling conventions.
NativeHandler HOST_CDECL NativeLookupRoutine(uint32_t nativeHash);
uint32_t HOST_CDECL StringHashRoutine(const char* text);
uint32_t HOST_THISCALL ThreadUpdateRoutine(GameTypes::scrThread* thread, uint32_t value);
uint32_t HOST_THISCALL ThreadReleaseRoutine(GameTypes::scrThread* thread);

}  // namespace host
