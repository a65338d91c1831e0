#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/NativeThread.h"
#include "bridge/PassGate.h"
#include "tests/bridge/BridgeFixture.h"

namespace {

class TestThread final : public NativeThread {
public:
    TestThread() : NativeThread("Brindlecast") {}
    ~TestThread() = default;
    void* DeletingDestructor(uint32_t flags) override { return GameTypes::DestroyAs(this, flags); }
    void Tick() override {
        ++ticks;
        activeDuringTick = g_game->Script_GetActiveThread();
    }
    int ticks = 0;
    GameTypes::scrThread* activeDuringTick = nullptr;
};

host::HostOptions Table(int slots, int occupied, int32_t count = 4) {
    host::HostOptions options;
    options.slotCount = slots;
    options.occupiedSlots = occupied;
    options.threadCount = count;
    return options;
}

class AttachTest : public BridgeFixture {
protected:
    explicit AttachTest(host::HostOptions options = Table(32, 15)) : BridgeFixture(options) {}
    ~AttachTest() override {
        if (thread.IsAttached()) Detach(thread);
    }
    void AttachAt(int32_t state) {
        host.SetState(state);
        Attach(thread);
    }
    TestThread thread;
};

TEST_F(AttachTest, InsertsAtTheCountPlusTenKeepingTheDisplacedThread) {
    GameTypes::scrThread* own = host.SlotThread(15);
    AttachAt(1);
    EXPECT_EQ(host.Cell<int32_t>(host101::kThreadCount), 5);
    EXPECT_EQ(thread.slotIndex, 15);
    EXPECT_EQ(thread.displacedThread, own);
    EXPECT_EQ(host.SlotThread(15), &thread);
    EXPECT_EQ(thread.state, GameTypes::kStateRunning);
    EXPECT_EQ(thread.threadId, 100);
    EXPECT_EQ(thread.scriptHash, host::HashString("Brindlecast"));
    EXPECT_STREQ(thread.exitReason, "Normal exit");
    EXPECT_EQ(thread.runFlag, 1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "INFO: [Brindlecast] Thread started",
                             "INFO: Script_GetCount(15)",
                             "INFO: [Brindlecast] Thread reset",
                             "INFO: Script_NextThreadId 100",
                         }));
}

TEST_F(AttachTest, SkipsTakenSlots) {
    host.OwnThread(15).threadId = 7;
    host.OwnThread(16).threadId = 8;
    GameTypes::scrThread* free17 = host.SlotThread(17);
    AttachAt(0);
    EXPECT_EQ(thread.slotIndex, 17);
    EXPECT_EQ(thread.displacedThread, free17);
    EXPECT_EQ(host.SlotThread(17), &thread);
}

// The search reaches the table's last slot: with 16 slots and the search starting at 15, that
// one is the only candidate.
class LastSlotTest : public AttachTest {
protected:
    LastSlotTest() : AttachTest(Table(16, 15)) {}
};

TEST_F(LastSlotTest, TheOnlyFreeSlotBeingTheLastOneIsTaken) {
    GameTypes::scrThread* last = host.SlotThread(15);
    AttachAt(1);
    EXPECT_EQ(thread.slotIndex, 15);
    EXPECT_EQ(thread.displacedThread, last);
    EXPECT_EQ(host.SlotThread(15), &thread);
    EXPECT_EQ(thread.state, GameTypes::kStateRunning);
}

// Tables that end at or before the first slot the search may use, or have no free slot there.
struct NoRoomCase {
    const char* name;
    int slots;
    int occupied;
};

class NoRoomTest : public AttachTest, public testing::WithParamInterface<NoRoomCase> {
protected:
    NoRoomTest() : AttachTest(Table(GetParam().slots, GetParam().occupied)) {}
};

TEST_P(NoRoomTest, LeavesTheThreadOutAndLogsOnlyTheSearch) {
    AttachAt(1);
    EXPECT_FALSE(thread.IsAttached());
    EXPECT_EQ(thread.slotIndex, -1);
    EXPECT_EQ(host.Cell<int32_t>(host101::kThreadCount), 5);  // advanced all the same
    EXPECT_EQ(log.lines, (std::vector<std::string>{"INFO: [Brindlecast] Thread started",
                                                   "INFO: Script_GetCount(15)"}));
    for (int slot = 0; slot < host.SlotCount(); ++slot) {
        EXPECT_EQ(host.SlotThread(slot), &host.OwnThread(slot));
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, NoRoomTest,
                         testing::Values(NoRoomCase{"FifteenSlots", 15, 10},
                                         NoRoomCase{"TenSlots", 10, 10},
                                         NoRoomCase{"AllTaken", 20, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttachTest, KilledThreadRestartsInItsSlotWithItsId) {
    AttachAt(1);
    host.KillSlot(15);
    EXPECT_EQ(thread.state, GameTypes::kStateKilled);
    host.SetState(2);
    log.lines.clear();
    AttachAt(3);
    EXPECT_EQ(thread.state, GameTypes::kStateRunnable);
    EXPECT_EQ(thread.slotIndex, 15);
    EXPECT_EQ(thread.threadId, 100);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"INFO: [Brindlecast] Thread reset",
                                                   "INFO: [Brindlecast] Thread restarted"}));
}

TEST_F(AttachTest, RunningThreadIgnoresALaterState) {
    AttachAt(1);
    log.lines.clear();
    AttachAt(3);
    EXPECT_EQ(thread.state, GameTypes::kStateRunning);
    EXPECT_TRUE(log.lines.empty());
}

// What the host did to an attached thread before its state dropped to 0 or 1 again.
struct DropCase {
    const char* name;
    bool kill;       // the host killed the thread
    bool passAtTwo;  // then a change to 2 came (which restarts a killed thread)
};

class StateDropTest : public AttachTest, public testing::WithParamInterface<DropCase> {};

TEST_P(StateDropTest, InsertsTheThreadAgainInTheSlotItHolds) {
    GameTypes::scrThread* own = host.SlotThread(15);
    AttachAt(1);
    if (GetParam().kill) host.KillSlot(15);
    if (GetParam().passAtTwo) AttachAt(2);
    log.lines.clear();

    AttachAt(0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "INFO: [Brindlecast] Thread started",
                             "INFO: Script_GetCount(16)",
                             "INFO: [Brindlecast] Thread reset",
                             "INFO: Script_NextThreadId 101",
                         }));
    EXPECT_EQ(host.Cell<int32_t>(host101::kThreadCount), 6);
    EXPECT_EQ(thread.slotIndex, 15);
    EXPECT_EQ(thread.displacedThread, own);
    EXPECT_EQ(thread.threadId, 101);
    EXPECT_EQ(thread.state, GameTypes::kStateRunning);
    int slotsHeld = 0;
    for (int slot = 0; slot < host.SlotCount(); ++slot) {
        slotsHeld += host.SlotThread(slot) == &thread;
        if (slot != 15) {
            EXPECT_EQ(host.SlotThread(slot), &host.OwnThread(slot)) << slot;
        }
    }
    EXPECT_EQ(slotsHeld, 1);
    int ticks = thread.ticks;
    host.RunFrame();
    EXPECT_EQ(thread.ticks, ticks + 1);
    EXPECT_TRUE(host.released.empty());
}

INSTANTIATE_TEST_SUITE_P(HostDid, StateDropTest,
                         testing::Values(DropCase{"NothingToIt", false, true},
                                         DropCase{"KilledIt", true, false},
                                         DropCase{"KilledAndRestartedIt", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttachTest, RebuiltTableGetsTheThreadAnewAndTheOldDisplacedThreadBack) {
    GameTypes::scrThread* oldOwn = host.SlotThread(15);
    AttachAt(1);
    host.RebuildThreadTable();
    AttachAt(0);
    ASSERT_TRUE(thread.IsAttached());
    EXPECT_EQ(host.SlotThread(thread.slotIndex), &thread);
    EXPECT_EQ(thread.displacedThread, &host.OwnThread(thread.slotIndex));
    EXPECT_EQ(host.released, std::vector<GameTypes::scrThread*>{oldOwn});
}

TEST_F(AttachTest, ShutdownAfterARebuildLeavesTheNewTableAlone) {
    GameTypes::scrThread* oldOwn = host.SlotThread(15);
    AttachAt(1);
    host.RebuildThreadTable();
    std::vector<GameTypes::scrThread*> rebuilt;
    for (int slot = 0; slot < host.SlotCount(); ++slot) rebuilt.push_back(host.SlotThread(slot));

    Detach(thread);
    for (int slot = 0; slot < host.SlotCount(); ++slot) {
        EXPECT_EQ(host.SlotThread(slot), rebuilt[slot]) << slot;
    }
    EXPECT_EQ(host.released, std::vector<GameTypes::scrThread*>{oldOwn});
    EXPECT_FALSE(thread.IsAttached());
    EXPECT_EQ(thread.slotIndex, -1);
}

// Everything of the host an attachment pass may write, and the thread's fields the host and the
// shutdown read.
struct PassView {
    std::vector<GameTypes::scrThread*> slots;
    int32_t threadCount, nextThreadId;
    int32_t state, threadId, slotIndex;
    uint32_t scriptHash;
    GameTypes::scrThread* displaced;
    bool operator==(const PassView&) const = default;
};

// Closes the pass gate, as the shutdown does, the moment the pass logs a given line: the pass
// has stalled there until the shutdown began.
class ShutdownAtLine final : public GenericLogger {
public:
    ShutdownAtLine(std::string line, std::function<void()> atShutdown)
        : line_(std::move(line)), atShutdown_(std::move(atShutdown)) {}
    void Log(const char*, const char* message) override {
        if (message != line_) return;
        g_passGate.Close();
        atShutdown_();
    }

private:
    std::string line_;
    std::function<void()> atShutdown_;
};

struct OvertakeCase {
    const char* name;
    int32_t state;     // the state the pass is for
    bool killedFirst;  // the thread is attached and killed before it (a restart)
    const char* line;  // where the shutdown overtakes the pass
};

class OvertakenPassTest : public AttachTest, public testing::WithParamInterface<OvertakeCase> {
protected:
    ~OvertakenPassTest() override { g_passGate.Open(); }
    PassView View() {
        PassView view{{},
                      host.Cell<int32_t>(host101::kThreadCount),
                      host.Cell<int32_t>(host101::kNextThreadId),
                      thread.state,
                      thread.threadId,
                      thread.slotIndex,
                      thread.scriptHash,
                      thread.displacedThread};
        for (int slot = 0; slot < host.SlotCount(); ++slot)
            view.slots.push_back(host.SlotThread(slot));
        return view;
    }
};

TEST_P(OvertakenPassTest, WritesNothingOnceTheShutdownBegan) {
    if (GetParam().killedFirst) {
        AttachAt(1);
        host.KillSlot(15);
    }
    std::optional<PassView> atShutdown;
    ShutdownAtLine shutdown(GetParam().line, [&] { atShutdown = View(); });
    AppendSink(&shutdown);
    AttachAt(GetParam().state);
    RemoveSink(&shutdown);

    ASSERT_TRUE(atShutdown) << "the pass never logged " << GetParam().line;
    EXPECT_TRUE(View() == *atShutdown) << "the pass wrote after the shutdown began";
    EXPECT_EQ(log.lines.back(), std::string("INFO: ") + GetParam().line)
        << "the pass went on after the shutdown began";

    // The shutdown then finds every slot as the host had it, or its thread where it stands.
    GameTypes::scrThread* displaced = thread.displacedThread;
    Detach(thread);
    for (int slot = 0; slot < host.SlotCount(); ++slot) {
        EXPECT_EQ(host.SlotThread(slot), &host.OwnThread(slot)) << slot;
    }
    EXPECT_EQ(host.released.size(), displaced ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Where, OvertakenPassTest,
    testing::Values(OvertakeCase{"AtTheStart", 1, false, "[Brindlecast] Thread started"},
                    OvertakeCase{"AtTheSearch", 1, false, "Script_GetCount(15)"},
                    OvertakeCase{"AtTheReset", 1, false, "[Brindlecast] Thread reset"},
                    OvertakeCase{"AtTheNewId", 1, false, "Script_NextThreadId 100"},
                    OvertakeCase{"AtARestart", 2, true, "[Brindlecast] Thread reset"},
                    OvertakeCase{"AtAReinsertion", 0, true, "Script_GetCount(16)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttachTest, RunMakesTheThreadActiveForItsTickOnly) {
    AttachAt(1);
    GameTypes::scrThread* before = host.SlotThread(0);
    host.Cell<GameTypes::scrThread*>(host101::kActiveThread) = before;
    host.RunFrame();
    EXPECT_EQ(thread.ticks, 1);
    EXPECT_EQ(thread.activeDuringTick, &thread);
    EXPECT_EQ(host.Cell<GameTypes::scrThread*>(host101::kActiveThread), before);
    EXPECT_EQ(host.updateCalls, 1);  // Update passes itself to the host's routine
}

TEST_F(AttachTest, KilledThreadIsNeverTicked) {
    AttachAt(1);
    host.KillSlot(15);
    GameTypes::scrThread* before = host.SlotThread(0);
    host.Cell<GameTypes::scrThread*>(host101::kActiveThread) = before;
    EXPECT_EQ(thread.Run(0), GameTypes::kStateKilled);
    EXPECT_EQ(thread.ticks, 0);
    EXPECT_EQ(host.Cell<GameTypes::scrThread*>(host101::kActiveThread), before);
}

TEST_F(AttachTest, DetachGivesTheSlotBackAndReleasesTheDisplacedThread) {
    GameTypes::scrThread* own = host.SlotThread(15);
    AttachAt(1);
    log.lines.clear();
    Detach(thread);
    EXPECT_EQ(host.SlotThread(15), own);
    EXPECT_EQ(host.released, std::vector<GameTypes::scrThread*>{own});
    EXPECT_EQ(thread.state, GameTypes::kStateKilled);
    EXPECT_EQ(thread.threadId, 0);
    EXPECT_EQ(thread.displacedThread, nullptr);
    EXPECT_EQ(thread.slotIndex, -1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"INFO: [Brindlecast] Thread Terminated"});
}

TEST_F(AttachTest, DetachOfAThreadNeverAttachedTouchesNoHost) {
    g_game = nullptr;  // the shutdown needs no interface for it
    Detach(thread);
    EXPECT_EQ(thread.state, GameTypes::kStateKilled);
    EXPECT_TRUE(host.released.empty());
    EXPECT_EQ(host.Accesses(host101::kThreadTable), 0u);
}

TEST_F(AttachTest, DeletingAHookedThreadThroughSlotZeroWarnsFirst) {
    auto* doomed = new TestThread;
    host.SetState(1);
    Attach(*doomed);
    ASSERT_TRUE(doomed->IsAttached());
    GameTypes::scrThread* displaced = doomed->displacedThread;
    int slot = doomed->slotIndex;
    log.lines.clear();

    // As the host would: slot 0 with the flag that frees the object.
    static_cast<GameTypes::scrThread*>(doomed)->DeletingDestructor(1);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "WARN: [Brindlecast] Thread instance is being deleted while still hooked",
                  "INFO: [Brindlecast] Thread killed"}));
    host.ThreadTable().array[slot] = displaced;  // the destructor leaves the slot alone
}

}  // namespace
