#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/NativeThread.h"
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

TEST_F(AttachTest, StateDroppingAgainKeepsTheThreadInItsOneSlot) {
    GameTypes::scrThread* own = host.SlotThread(15);
    AttachAt(1);
    AttachAt(2);
    AttachAt(1);
    EXPECT_EQ(thread.slotIndex, 15);
    EXPECT_EQ(thread.displacedThread, own);
    int slotsHeld = 0;
    for (int slot = 0; slot < host.SlotCount(); ++slot)
        slotsHeld += host.SlotThread(slot) == &thread;
    EXPECT_EQ(slotsHeld, 1);
    EXPECT_EQ(host.Cell<int32_t>(host101::kThreadCount), 5);
}

TEST_F(AttachTest, RebuiltTableGetsTheThreadAnew) {
    AttachAt(1);
    host.RebuildThreadTable();
    AttachAt(0);
    ASSERT_TRUE(thread.IsAttached());
    EXPECT_EQ(host.SlotThread(thread.slotIndex), &thread);
    EXPECT_EQ(thread.displacedThread, &host.OwnThread(thread.slotIndex));
}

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
