// The bridge's whole life in a simulated host, played from the input as a sequence of host
// events: changes of the host state (each change is one attachment pass, as the watcher runs
// it), kills by the host, frames, table rebuilds, unloads (the real shutdown) and new loads,
// and unloads that overlap a pass stalled at one of its log lines or in one of the host's
// routines. Everything runs on this one thread, so each input plays the same way every time.
//
// Input: byte 0 shapes the host's table (slots, running host threads), byte 1 its script-thread
// counter and how many plug-in threads the library registers (1 or 2); every further byte is
// one event, its low three bits the kind and the rest its argument.
//
// After every event: a plug-in thread is in at most one slot, and in one only where it knows it
// is (its slot index and the thread it displaced); every other slot holds the host's own
// object; the table keeps its size; a thread in the table after a pass is not killed; a pass
// at a state of 0 or 1 leaves no thread outside the table while a free slot was there for it;
// a killed thread is never ticked; a host thread is released only by an unload (the thread
// that unloads), never by a pass; every host thread released is one the plug-in displaced,
// released once and no longer claimed. After every unload: each slot holds the host's own
// object, every thread the plug-in displaced in that life has been released exactly once, and
// the shutdown's last line is "Tessal - Shutdown", and stays the last until the next load.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/Lifecycle.h"
#include "bridge/NativeThread.h"
#include "bridge/PassGate.h"
#include "bridge/SharedCell.h"
#include "fuzz/Check.h"
#include "host/SimHost.h"
#include "tests/support/LogCapture.h"

namespace {

using fuzz::Require;
using GameTypes::scrThread;

// A plug-in thread that checks, whenever the host runs it, that it may run.
class ProbeThread final : public NativeThread {
public:
    explicit ProbeThread(const char* name) : NativeThread(name) {}
    ~ProbeThread() = default;
    void* DeletingDestructor(uint32_t flags) override { return GameTypes::DestroyAs(this, flags); }
    void Tick() override {
        Require(LoadShared(state) != GameTypes::kStateKilled, "[%s] ticked while killed", name);
        Require(g_game->Script_GetActiveThread() == this,
                "[%s] ticked while not the host's active thread", name);
    }
};

constexpr const char* kThreadNames[] = {"Brindlecast", "Second"};

enum class Event : uint8_t {
    State,       // the host state becomes (argument % 6) - 1: one pass if it changed
    StateAgain,  // the same, so that passes outnumber the other events
    Kill,        // even argument: the host kills a plug-in thread in its slot; odd: a slot
    Frame,       // every running slot is updated and run
    Rebuild,     // the host rebuilds its table
    LoadOrUnload,
    // The next pass stalls and the unload runs: for an argument % 12 below 6 at the pass's
    // (argument % 6 + 1)-th line, otherwise in the (argument % 6 + 1)-th host routine it calls.
    Stall,
    HostThread,  // the host starts or ends a thread of its own in slot (argument)
};

class Life {
public:
    Life(const uint8_t* data, size_t size) : host_(Options(data, size)) {
        host_.echoDebugOutput = false;
        host_.natives.recording = false;
        host_.beforeRoutine = [this](const host101::FixedAddress& routine) {
            Require(routine.address != host101::kThreadReleaseRoutine.address || unloading_,
                    "a host thread was released outside an unload");
            if (stallInRoutine_) StallHere(passRoutines_);
        };
        slotCount_ = LoadShared(host_.ThreadTable().count);
        threadCount_ = size > 1 ? 1 + data[1] / 128 : 1;
        g_hostBaseDelta = host_.moduleBase() - host101::kPreferredBase;
        g_game = &g_gameVersion101;
        Load();
    }
    ~Life() {
        if (loaded_) Unload();
        CheckUnloaded();
        g_game = nullptr;
    }

    void Play(uint8_t byte) {
        int argument = byte >> 3;
        bool unloadedBefore = !loaded_;
        switch (static_cast<Event>(byte & 7)) {
            case Event::State:
            case Event::StateAgain: ChangeState(argument % 6 - 1); break;
            case Event::Kill: Kill(argument); break;
            case Event::Frame: host_.RunFrame(); break;
            case Event::Rebuild: host_.RebuildThreadTable(); break;
            case Event::LoadOrUnload: loaded_ ? Unload() : Load(); break;
            case Event::Stall:
                stallAt_ = argument % 6 + 1;
                stallInRoutine_ = argument % 12 >= 6;
                break;
            case Event::HostThread: ToggleHostThread(argument % slotCount_); break;
        }
        NoteDisplaced();
        if (loaded_) {
            CheckTable();
        } else {
            if (!unloadedBefore) CheckUnloaded();
            // Not even a pass that the unload overtook says what it did not do.
            Require(log_.lines.back() == "INFO: Tessal - Shutdown",
                    "'%s' was logged after the shutdown's last line", log_.lines.back().c_str());
        }
    }

private:
    // Called by the log after each line: notes which host threads the plug-in threads displace
    // as they go, and runs an unload in the middle of a pass when one is due there.
    void OnLine() {
        NoteDisplaced();
        if (!stallInRoutine_) StallHere(passLines_);
    }

    // Counts one more line or routine of the pass; the unload runs at the one it is due.
    void StallHere(int& passed) {
        if (!inPass_ || stallAt_ == 0 || ++passed < stallAt_) return;
        stallAt_ = 0;
        stalledUnload_ = true;
        Unload();
    }

    static host::HostOptions Options(const uint8_t* data, size_t size) {
        host::HostOptions options;
        uint8_t shape = size > 0 ? data[0] : 0;
        options.slotCount = 12 + (shape & 31);
        options.occupiedSlots = (shape >> 5) * 4;
        options.threadCount = size > 1 ? data[1] % 16 : 4;
        return options;
    }

    void Load() {
        threads_.clear();
        registry_.clear();
        for (int i = 0; i < threadCount_; ++i) {
            threads_.push_back(std::make_unique<ProbeThread>(kThreadNames[i]));
            registry_.push_back(threads_.back().get());
        }
        loaded_ = true;
        stalledUnload_ = false;
        remembered_ = 0;    // a fresh watcher
        g_passGate.Open();  // and a fresh library's gate, as the load opens it
        displaced_.clear();
        releasedBefore_ = host_.released.size();
    }

    void Unload() {
        loaded_ = false;
        size_t mark = log_.lines.size();
        unloading_ = true;
        LibraryShutdown(registry_, false);
        unloading_ = false;
        const std::vector<std::string>& lines = log_.lines;
        Require(!lines.empty() && lines.back() == "INFO: Tessal - Shutdown",
                "the shutdown's last line is '%s', not 'INFO: Tessal - Shutdown'",
                lines.empty() ? "" : lines.back().c_str());
        for (const auto& thread : threads_) {
            std::string terminated = "INFO: [" + std::string(thread->name) + "] Thread Terminated";
            Require(std::count(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end(),
                               terminated) == 1,
                    "the shutdown did not log '%s' once", terminated.c_str());
        }
    }

    // The watcher's pass: on a change of the host state, Attach for every registered thread.
    void ChangeState(int32_t state) {
        host_.SetState(state);
        if (!loaded_ || state == remembered_) return;
        remembered_ = state;
        inPass_ = true;
        passLines_ = 0;
        passRoutines_ = 0;
        for (NativeThread* thread : registry_) Attach(*thread);
        inPass_ = false;
        if (loaded_) CheckAfterPass(state);
    }

    void Kill(int argument) {
        if (argument % 2 == 0) {
            std::optional<int> slot = SlotHeldBy(*threads_[argument / 2 % threads_.size()]);
            if (slot) host_.KillSlot(*slot);
        } else {
            host_.KillSlot(argument / 2 % slotCount_);
        }
    }

    void ToggleHostThread(int slot) {
        host::HostThread& own = host_.OwnThread(slot);
        if (host_.SlotThread(slot) != &own) return;  // a plug-in thread holds it
        own.threadId = own.threadId == 0 ? 1000 + slot : 0;
        own.state = GameTypes::kStateRunning;
    }

    std::optional<int> SlotHeldBy(const NativeThread& thread) const {
        for (int slot = 0; slot < slotCount_; ++slot) {
            if (host_.SlotThread(slot) == &thread) return slot;
        }
        return std::nullopt;
    }

    int SlotsHeldBy(const NativeThread& thread) const {
        int held = 0;
        for (int slot = 0; slot < slotCount_; ++slot) held += host_.SlotThread(slot) == &thread;
        return held;
    }

    bool IsPluginThread(const scrThread* thread) const {
        for (const auto& own : threads_) {
            if (own.get() == thread) return true;
        }
        return false;
    }

    void NoteDisplaced() {
        for (const auto& thread : threads_) {
            if (thread->displacedThread) displaced_.insert(thread->displacedThread);
        }
    }

    std::vector<scrThread*> ReleasedThisLife() const {
        return {host_.released.begin() + static_cast<std::ptrdiff_t>(releasedBefore_),
                host_.released.end()};
    }

    void CheckTable() {
        Require(LoadShared(host_.ThreadTable().count) == slotCount_,
                "the table has %d slots, not its %d", LoadShared(host_.ThreadTable().count),
                slotCount_);
        for (int slot = 0; slot < slotCount_; ++slot) {
            scrThread* thread = host_.SlotThread(slot);
            Require(thread == &host_.OwnThread(slot) || IsPluginThread(thread),
                    "slot %d holds neither the host's own object nor a plug-in thread", slot);
        }
        for (const auto& thread : threads_) {
            int held = SlotsHeldBy(*thread);
            Require(held <= 1, "[%s] is in %d slots", thread->name, held);
            if (held == 1) {
                int slot = *SlotHeldBy(*thread);
                Require(thread->IsAttached() && thread->slotIndex == slot,
                        "[%s] is in slot %d but holds slot %d (displaced %p)", thread->name, slot,
                        thread->slotIndex, static_cast<void*>(thread->displacedThread));
            }
        }
        std::vector<scrThread*> released = ReleasedThisLife();
        std::set<scrThread*> once(released.begin(), released.end());
        Require(once.size() == released.size(), "a host thread was released twice");
        for (scrThread* thread : released) {
            Require(displaced_.count(thread) == 1,
                    "a host thread that the plug-in never displaced was released");
        }
        for (const auto& thread : threads_) {
            Require(!thread->displacedThread || once.count(thread->displacedThread) == 0,
                    "[%s] still claims the host thread it displaced, which was released",
                    thread->name);
        }
    }

    void CheckAfterPass(int32_t state) {
        int32_t firstSlot = host_.Cell<int32_t>(host101::kThreadCount) + 10;
        for (const auto& thread : threads_) {
            if (SlotsHeldBy(*thread) == 1) {
                Require(LoadShared(thread->state) != GameTypes::kStateKilled,
                        "[%s] is still killed after a pass at state %d", thread->name, state);
            } else if (state <= 1) {
                for (int slot = std::max(firstSlot, 0); slot < slotCount_; ++slot) {
                    Require(LoadShared(host_.SlotThread(slot)->threadId) != 0,
                            "[%s] is not in the table after a pass at state %d, though slot %d "
                            "was free",
                            thread->name, state, slot);
                }
            }
        }
    }

    void CheckUnloaded() {
        for (int slot = 0; slot < slotCount_; ++slot) {
            Require(host_.SlotThread(slot) == &host_.OwnThread(slot),
                    "after the unload slot %d holds %s", slot,
                    IsPluginThread(host_.SlotThread(slot)) ? "a plug-in thread"
                                                           : "an object of an earlier table");
        }
        std::vector<scrThread*> released = ReleasedThisLife();
        for (scrThread* thread : displaced_) {
            Require(std::count(released.begin(), released.end(), thread) == 1,
                    "a host thread that the plug-in displaced was released %d times by the end "
                    "of the unload",
                    static_cast<int>(std::count(released.begin(), released.end(), thread)));
        }
        for (scrThread* thread : released) {
            Require(displaced_.count(thread) == 1,
                    "a host thread that the plug-in never displaced was released");
        }
        if (stalledUnload_) return;  // the rest of the stalled pass ran after it
        for (const auto& thread : threads_) {
            Require(thread->state == GameTypes::kStateKilled && thread->threadId == 0 &&
                        !thread->displacedThread && thread->slotIndex == -1,
                    "[%s] is not left killed, without id, slot or displaced thread", thread->name);
        }
    }

    host::SimHost host_;
    int slotCount_ = 0;
    int threadCount_ = 1;
    std::vector<std::unique_ptr<ProbeThread>> threads_;
    ThreadRegistry registry_;
    bool loaded_ = false;
    bool unloading_ = false;  // inside the shutdown
    int32_t remembered_ = 0;
    bool inPass_ = false;
    int passLines_ = 0;
    int passRoutines_ = 0;
    int stallAt_ = 0;  // 0: no stall due
    bool stallInRoutine_ = false;
    bool stalledUnload_ = false;
    std::set<scrThread*> displaced_;  // by this life's threads
    size_t releasedBefore_ = 0;
    // Every line the bridge logs, each followed by OnLine. Last, so that it is taken out of the
    // sink chain before the threads go: one still attached logs as it is deleted.
    LogCapture log_{[this] { OnLine(); }};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Life life(data, size);
    for (size_t i = 2; i < size; ++i) life.Play(data[i]);
    return 0;
}
