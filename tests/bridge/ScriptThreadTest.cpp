#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/NativeThread.h"
#include "bridge/PassGate.h"
#include "host/WaitUntil.h"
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
    // Detached whatever became of it: the library's note of the claims it gave up goes too.
    ~AttachTest() override { Detach(thread); }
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

// The pass on the watcher releases nothing: both host threads the thread displaced go back to
// the host at the shutdown, on the unloading thread.
TEST_F(AttachTest, RebuiltTableGetsTheThreadAnewAndTheShutdownGivesBothDisplacedThreadsBack) {
    GameTypes::scrThread* oldOwn = host.SlotThread(15);
    AttachAt(1);
    host.RebuildThreadTable();
    AttachAt(0);
    ASSERT_TRUE(thread.IsAttached());
    int slot = thread.slotIndex;
    EXPECT_EQ(host.SlotThread(slot), &thread);
    EXPECT_EQ(thread.displacedThread, &host.OwnThread(slot));
    EXPECT_TRUE(host.released.empty()) << "the pass called the host's release routine";

    Detach(thread);
    EXPECT_EQ(host.SlotThread(slot), &host.OwnThread(slot));
    EXPECT_EQ(host.released, (std::vector<GameTypes::scrThread*>{&host.OwnThread(slot), oldOwn}));
}

// Every rebuild leaves one host thread to give back; the library keeps kMaxGivenUpClaims of them,
// and beyond that the thread still comes back into the table.
TEST_F(AttachTest, GivenUpClaimsUpToTheLimitAreReleasedAtTheShutdown) {
    std::vector<GameTypes::scrThread*> givenUp;
    AttachAt(1);
    for (int rebuild = 0; rebuild <= kMaxGivenUpClaims; ++rebuild) {
        givenUp.push_back(thread.displacedThread);
        host.RebuildThreadTable();
        host.Cell<int32_t>(host101::kThreadCount) = 4;  // the new table's count starts over
        AttachAt(rebuild % 2);
        ASSERT_EQ(host.SlotThread(thread.slotIndex), &thread) << "after rebuild " << rebuild;
    }
    ASSERT_TRUE(host.released.empty());

    GameTypes::scrThread* current = thread.displacedThread;
    Detach(thread);
    std::vector<GameTypes::scrThread*> expected{current};
    expected.insert(expected.end(), givenUp.begin(), givenUp.begin() + kMaxGivenUpClaims);
    EXPECT_EQ(host.released, expected);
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

// What became of the thread before the pass that the shutdown overtakes.
enum class Before { Nothing, Killed, Rebuilt };

struct OvertakeCase {
    const char* name;
    int32_t state;  // the state the pass is for
    Before
        before;  // the thread is attached, then killed (a restart), or the host rebuilt its table
    // The line of the pass at which the shutdown comes; null: inside the first host routine the
    // pass calls.
    const char* line;
};

void PrintTo(const OvertakeCase& overtake, std::ostream* out) { *out << overtake.name; }

// The shutdown overtakes a pass that has stalled at a line it logs or inside a host routine: the
// unloading thread closes the pass gate while the pass waits there.
class OvertakenPassTest : public AttachTest, public testing::WithParamInterface<OvertakeCase> {
protected:
    ~OvertakenPassTest() override {
        host.beforeRoutine = nullptr;
        if (shutdown_.joinable()) shutdown_.join();
        g_passGate.Open();
    }

    // Runs once, on the pass's thread: the gate is closed from another thread, as the shutdown
    // closes it, and the pass waits until it is. False when closing was held up: only by a write
    // under way on the pass's own thread, which cannot end while the pass waits here.
    void Overtake() {
        if (shutdown_.joinable()) return;
        atShutdown = View();
        linesAtShutdown = log.lines.size();
        shutdown_ = std::thread([this] {
            g_passGate.Close();
            closed_ = true;
        });
        closedPromptly = host::WaitUntil([this] { return closed_.load(); }, kCloseLimit);
    }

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

    // Far beyond a few stores under way: only a close that waits for the pass itself reaches it.
    static constexpr std::chrono::seconds kCloseLimit{2};
    std::optional<PassView> atShutdown;
    size_t linesAtShutdown = 0;
    bool closedPromptly = false;

private:
    std::thread shutdown_;
    std::atomic<bool> closed_{false};
};

// Calls `atLine` when a given line is logged.
class AtLine final : public GenericLogger {
public:
    AtLine(std::string line, std::function<void()> atLine)
        : line_(std::move(line)), atLine_(std::move(atLine)) {}
    void Log(const char*, const char* message) override {
        if (message == line_) atLine_();
    }

private:
    std::string line_;
    std::function<void()> atLine_;
};

TEST_P(OvertakenPassTest, WritesAndLogsNothingOnceTheShutdownClosedTheGate) {
    const OvertakeCase& overtake = GetParam();
    GameTypes::scrThread* firstDisplaced = host.SlotThread(15);
    if (overtake.before != Before::Nothing) {
        AttachAt(1);
        if (overtake.before == Before::Killed) host.KillSlot(15);
        if (overtake.before == Before::Rebuilt) host.RebuildThreadTable();
    }
    AtLine atLine(overtake.line ? overtake.line : "", [&] { Overtake(); });
    if (overtake.line) {
        AppendSink(&atLine);
    } else {
        host.beforeRoutine = [&](const host101::FixedAddress&) { Overtake(); };
    }
    AttachAt(overtake.state);
    RemoveSink(&atLine);
    host.beforeRoutine = nullptr;

    ASSERT_TRUE(atShutdown) << "the pass never came where the shutdown overtakes it";
    EXPECT_TRUE(closedPromptly) << "closing the gate waited for the pass: it called the host "
                                   "under the gate";
    EXPECT_TRUE(View() == *atShutdown) << "the pass wrote after the gate was closed";
    EXPECT_EQ(std::vector<std::string>(log.lines.begin() + linesAtShutdown, log.lines.end()),
              std::vector<std::string>{})
        << "the pass logged what it did not do";

    // The shutdown then finds every slot as the host has it, or its thread where it stands, and
    // gives back every host thread the thread displaced, once.
    std::vector<GameTypes::scrThread*> displaced;
    if (thread.displacedThread) displaced.push_back(thread.displacedThread);
    if (overtake.before == Before::Rebuilt) displaced.push_back(firstDisplaced);
    Detach(thread);
    for (int slot = 0; slot < host.SlotCount(); ++slot) {
        EXPECT_EQ(host.SlotThread(slot), &host.OwnThread(slot)) << slot;
    }
    EXPECT_EQ(host.released, displaced);
}

INSTANTIATE_TEST_SUITE_P(
    Where, OvertakenPassTest,
    testing::Values(OvertakeCase{"AtTheStart", 1, Before::Nothing, "[Brindlecast] Thread started"},
                    OvertakeCase{"AtTheSearch", 1, Before::Nothing, "Script_GetCount(15)"},
                    OvertakeCase{"InTheHashBeforeTheReset", 1, Before::Nothing, nullptr},
                    OvertakeCase{"AtTheReset", 1, Before::Nothing, "[Brindlecast] Thread reset"},
                    OvertakeCase{"AtTheNewId", 1, Before::Nothing, "Script_NextThreadId 100"},
                    OvertakeCase{"InTheHashOfARestart", 2, Before::Killed, nullptr},
                    OvertakeCase{"AtTheResetOfARestart", 2, Before::Killed,
                                 "[Brindlecast] Thread reset"},
                    OvertakeCase{"AtAReinsertion", 0, Before::Killed, "Script_GetCount(16)"},
                    OvertakeCase{"InTheFirstRoutineAfterARebuild", 0, Before::Rebuilt, nullptr}),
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
