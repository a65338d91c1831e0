// The plug-in's whole life in a host process, in both builds: loads and unloads, the watcher's
// passes on the host state, kills and restarts by the host, a play with SAVE, reloads, and
// unloads that come early or overtake a pass stalled in a log line or a host routine.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "bridge/HostAddresses.h"
#include "bridge/Lifecycle.h"
#include "editor/SaveFormat.h"
#include "host/HostPages.h"
#include "tests/life/LifeFixture.h"
#include "tools/sandbox/Outputs.h"

namespace life_test {
namespace {

namespace fs = std::filesystem;
using GameTypes::scrThread;

bool SameBits(const float* a, const float* b, size_t count) {
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

// The first slot at or above the count plus 10, after the insertion's increment, whose host
// thread is free.
int FirstFreeSlotAboveCount(host::SimHost& sim) {
    int32_t start = sim.Cell<int32_t>(host101::kThreadCount) + 1 + 10;
    for (int slot = start; slot < sim.SlotCount(); ++slot) {
        if (sim.OwnThread(slot).threadId == 0) return slot;
    }
    return -1;
}

// The log's lines for an insertion of the editor thread: the thread count the watcher read and
// the id the thread got.
std::vector<std::string> Attached(int count, int id) {
    return {"[INFO] [Brindlecast] Thread started",
            "[INFO] Script_GetCount(" + std::to_string(count) + ")",
            "[INFO] [Brindlecast] Thread reset",
            "[INFO] Script_NextThreadId " + std::to_string(id)};
}
// A kill by the host and the restart of the thread at the next change of the state.
const std::vector<std::string> kRestart = {"[INFO] [Brindlecast] Thread killed",
                                           "[INFO] [Brindlecast] Thread reset",
                                           "[INFO] [Brindlecast] Thread restarted"};
const std::vector<std::string> kEnd = {"[INFO] [Brindlecast] Thread Terminated",
                                       "[INFO] Tessal - Shutdown"};

TEST_F(LifeTest, WhileTheStateStaysZeroNothingIsAttachedAndTheHostIsNotWritten) {
    HostView before = HostView::Of(sim());
    Load();
    Play("frames 3");
    ASSERT_TRUE(sim().WaitForWatcherPolls(50));
    Play("frames 3");
    Unload();

    EXPECT_EQ(sim().ForeignSlot(), -1);
    EXPECT_TRUE(HostView::Of(sim()) == before) << "the plug-in wrote into the host";
    EXPECT_TRUE(sim().released.empty());
    EXPECT_EQ(sim().updateCalls, 0);
    std::vector<std::string> body = LogBody();
    EXPECT_EQ(body, Concat(StartLines(), kEnd));
    // The debugger output carries the same lines in its own form, in the same order.
    std::vector<std::string> expected;
    for (const std::string& line : body) {
        expected.push_back("INFO: " + line.substr(std::strlen("[INFO] ")) + "\n");
    }
    EXPECT_EQ(sim().DebuggerLines(), expected);
}

TEST_F(LifeTest, APlayThroughPlacesThreePropsSavesThemAndGivesTheSlotBack) {
    int expectedSlot = FirstFreeSlotAboveCount(sim());
    ASSERT_GE(expectedSlot, 0);
    scrThread* displaced = sim().SlotThread(expectedSlot);
    // Which thread the host sees as running while the editor's tick calls a native.
    std::vector<scrThread*> activeDuringTick;
    sim().natives.Add("NETWORK_IS_GAME_RANKED", "", [&](host::NativeArgs& args) {
        activeDuringTick.push_back(sim().Cell<scrThread*>(host101::kActiveThread));
        args.ReturnBool(false);
    });

    Load();
    NativeThread* editor = StartGame();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(sim().ForeignSlot(), expectedSlot);
    EXPECT_EQ(editor->slotIndex, expectedSlot);
    EXPECT_EQ(editor->displacedThread, displaced);
    EXPECT_STREQ(editor->Name(), "Brindlecast");
    EXPECT_EQ(editor->scriptHash, host::HashString("Brindlecast"));
    EXPECT_EQ(editor->threadId, 100);
    EXPECT_EQ(sim().Cell<int32_t>(host101::kNextThreadId), 101);

    Play("tap F12\nframe");
    EXPECT_TRUE(sim().world.scriptedCamerasActive);
    EXPECT_FALSE(sim().world.player.control);
    // A different model each time tells the saved records apart.
    Play("wait texture\nclick SPAWN\nclick OBJECT\nclick SPAWN\nclick OBJECT\nclick SPAWN");
    ASSERT_EQ(sim().world.PlacedProps().size(), 3u);
    Play("click SAVE");
    EXPECT_FALSE(fs::exists(gameDir / "ObjectSave.bin")) << "saved before the next tick";
    Play("frame");

    // Every frame the host called the slot's Update (which reaches the host's update routine)
    // and its Run (which ticks the editor with itself as the running thread, then restores).
    EXPECT_EQ(static_cast<size_t>(sim().updateCalls), activeDuringTick.size());
    EXPECT_EQ(activeDuringTick, std::vector<scrThread*>(activeDuringTick.size(), editor));
    EXPECT_EQ(sim().Cell<scrThread*>(host101::kActiveThread), nullptr);

    RecordAtShutdown(editor);
    Unload();
    EXPECT_EQ(sim().SlotThread(expectedSlot), displaced);
    EXPECT_EQ(sim().released, std::vector<scrThread*>{displaced});
    EXPECT_EQ(atShutdown.state, GameTypes::kStateKilled);
    EXPECT_EQ(atShutdown.threadId, 0);
    EXPECT_EQ(atShutdown.displaced, nullptr);
    EXPECT_EQ(atShutdown.slotIndex, -1);

    EXPECT_TRUE(fs::exists(pluginDir / "Tessal.log"));
    EXPECT_FALSE(fs::exists(gameDir / "Tessal.log"));
    EXPECT_EQ(LogBody(), Concat(StartLines(), Attached(15, 100), kEnd));

    std::vector<uint8_t> saved = sandbox::ReadSaveFile(gameDir / "ObjectSave.bin").bytes;
    EXPECT_EQ(saved.size(), 3 * editor::save::kRecordBytes);
    std::vector<editor::PlacementRecord> records =
        editor::save::DecodeRecords(saved.data(), saved.size());
    std::vector<const host::Prop*> props = sim().world.PlacedProps();
    ASSERT_EQ(records.size(), props.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const editor::PlacementRecord& record = records[i];
        const host::Prop& prop = *props[i];
        EXPECT_EQ(record.placement.modelIndex, static_cast<int32_t>(i));
        EXPECT_EQ(prop.model, editor::kModelCatalogue[i]);
        EXPECT_EQ(record.placement.roomKey, prop.roomKey);
        EXPECT_EQ(record.placement.roomKey, sim().world.player.roomKey);
        float position[3] = {prop.position.x, prop.position.y, prop.position.z};
        EXPECT_TRUE(SameBits(record.transform.position, position, 3));
        EXPECT_TRUE(SameBits(record.transform.rotation, prop.quaternion, 4));
    }
}

TEST_F(LifeTest, EveryChangeOfStateIsOnePassAndNoChangeIsNone) {
    Load();
    Play("state 1");  // pass 1: insertion
    int slot = sim().ForeignSlot();
    ASSERT_EQ(slot, 16);    // counter 4 + 1, plus 10: slot 15 is taken
    Play("kill\nstate 2");  // pass 2: the killed thread restarts
    Play("state 1");        // pass 3: inserted again, in the slot it holds
    std::vector<std::string> lines = sim().DebuggerLines();
    NativeThread* editor = PluginThreadIn(slot);
    ASSERT_NE(editor, nullptr);
    ThreadFields fields = ThreadFields::Of(editor);
    ASSERT_TRUE(sim().WaitForWatcherPolls(50));  // no change: no pass
    EXPECT_EQ(sim().DebuggerLines(), lines);
    EXPECT_EQ(ThreadFields::Of(editor).threadId, fields.threadId);
    EXPECT_EQ(fields.threadId, 101);
    EXPECT_EQ(fields.state, GameTypes::kStateRunning);
    EXPECT_EQ(fields.slotIndex, slot);

    Unload();
    EXPECT_EQ(LogBody(),
              Concat(StartLines(), Attached(15, 100), kRestart, Attached(16, 101), kEnd));
    EXPECT_EQ(sim().released.size(), 1u);
}

TEST_F(LifeTest, AThreadKilledByTheHostRestartsInItsSlotWithItsId) {
    Load();
    NativeThread* editor = StartGame();
    ASSERT_NE(editor, nullptr);
    int slot = sim().ForeignSlot();
    int32_t id = LoadShared(editor->threadId);

    Play("kill");  // through the class pointer, as the host does
    EXPECT_EQ(LoadShared(editor->state), GameTypes::kStateKilled);
    size_t ticks = NativeCalls("NETWORK_IS_GAME_RANKED");
    Play("frames 3");
    EXPECT_EQ(NativeCalls("NETWORK_IS_GAME_RANKED"), ticks) << "a killed thread ticked";
    EXPECT_EQ(sim().Cell<scrThread*>(host101::kActiveThread), nullptr);

    Play("state 3");
    EXPECT_EQ(PluginThreadIn(slot), editor);
    EXPECT_EQ(LoadShared(editor->threadId), id);
    EXPECT_EQ(LoadShared(editor->state), GameTypes::kStateRunnable);
    Play("frames 3");
    EXPECT_EQ(NativeCalls("NETWORK_IS_GAME_RANKED"), ticks + 3)
        << "the restarted thread does not tick";

    Unload();
    EXPECT_EQ(LogBody(), Concat(StartLines(), Attached(15, 100), kRestart, kEnd));
}

TEST_F(LifeTest, AFreshLoadAttachesAtTheStateItFindsAndTruncatesTheLog) {
    Load();
    Play("state 1");
    Unload();

    // The state is still 1, which differs from the fresh watcher's 0.
    Load();
    ASSERT_TRUE(WaitForLine("Script_NextThreadId 101"));
    Unload();
    EXPECT_EQ(LogBody(), Concat(StartLines(), Attached(16, 101), kEnd));
    EXPECT_EQ(sim().released.size(), 2u);
}

TEST_F(LifeTest, AFreshLoadInARunningGameWaitsForTheNextStart) {
    Load();
    NativeThread* first = StartGame();
    ASSERT_NE(first, nullptr);
    scrThread* own16 = &sim().OwnThread(16);
    ASSERT_EQ(PluginThreadIn(16), first);
    Play("tap F12\nframe\nwait texture\nframe");
    Unload();
    ASSERT_EQ(sim().SlotThread(16), own16);

    // The game runs on at state 2. A fresh library's thread is not killed, so the first pass
    // leaves it out of the table; a thread left over from the first life would be restarted.
    Load();
    ASSERT_TRUE(sim().WaitForWatcherPolls(5));
    EXPECT_EQ(sim().ForeignSlot(), -1);
    Play("state 1");                            // the host creates its script threads anew
    NativeThread* second = PluginThreadIn(16);  // counter 5 + 1, plus 10
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->displacedThread, own16);
    EXPECT_EQ(LoadShared(second->threadId), 101);
    // A fresh editor: switched off, so its ticks draw nothing.
    Play("frames 5");
    EXPECT_TRUE(sim().world.drawList.empty());

    Unload();
    EXPECT_EQ(LogBody(), Concat(StartLines(), Attached(16, 101), kEnd));
    EXPECT_EQ(sim().released, (std::vector<scrThread*>{own16, own16}));
}

TEST_F(LifeTest, WithoutALogFileTheDebuggerOutputStillGetsEveryLine) {
    // A folder where the log file would go: opening it fails even for a superuser.
    fs::create_directory(LogFile());
    Load();
    Play("state 1");
    Unload();
    EXPECT_TRUE(fs::is_directory(LogFile()));
    std::vector<std::string> debugger = sim().DebuggerLines();
    ASSERT_EQ(debugger.size(), 10u);
    EXPECT_EQ(debugger.front(), "INFO: Korvath Tessal 0.3.0- Unsanctioned - Initialized\n");
    EXPECT_EQ(debugger[4], "INFO: [Brindlecast] Thread started\n");
    EXPECT_EQ(debugger.back(), "INFO: Tessal - Shutdown\n");
}

// An unload never waits on a watcher that is not in a pass: right after the load (where the
// loader has not let it start yet, in the win32 build) and once it polls. The time it took is in
// the output, for a reader; nothing asserts it.
TEST_F(LifeTest, UnloadingIsPromptRightAfterTheLoadAndOnceTheWatcherPolls) {
    for (bool watcherRan : {false, true}) {
        SCOPED_TRACE(watcherRan ? "after the watcher ran" : "right after the load");
        LoadOnly();
        if (watcherRan) {
            ASSERT_TRUE(WaitForLine("Awaiting game thread creation"));
            ASSERT_TRUE(sim().WaitForWatcherPolls(5));
        }
        TimedUnload(watcherRan ? "after polls" : "right after the load");
        std::vector<std::string> lines = LogBody();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), StartLines().front());
        EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), kEnd);
        EXPECT_EQ(sim().ForeignSlot(), -1);
    }
}

// A pass that stalls (in its first log line, until the shutdown has begun giving the slots
// back, after its bounded wait) writes nothing into the host afterwards: the table, the counters
// and the releases stay as the host had them, and the host's frames go on without calling into
// the unloaded library. The shutdown's own "Thread Terminated" line frees the stalled pass and
// then holds the shutdown a moment, to give the pass every chance to go on before it is ended.
TEST_F(LifeTest, AnUnloadThatOvertakesAStalledPassLeavesTheHostAsItWas) {
    std::atomic<bool> stalled{false}, shutdownBegun{false}, passWentOn{false};
    std::atomic<std::thread::id> watcher{};
    sim().debugListener = [&](const char* text) {
        std::string line(text);
        if (line == "INFO: [Brindlecast] Thread Terminated\n") {
            shutdownBegun = true;
            host::WaitUntil([&] { return passWentOn.load(); }, std::chrono::milliseconds(300));
        } else if (line == "INFO: [Brindlecast] Thread started\n") {
            watcher = std::this_thread::get_id();
            stalled = true;
            host::WaitUntil([&] { return shutdownBegun.load(); }, kWatcherLimit);
        } else if (shutdownBegun && std::this_thread::get_id() == watcher.load()) {
            passWentOn = true;
        }
    };
    Load();
    HostView before = HostView::Of(sim());
    sim().SetState(1);
    ASSERT_TRUE(host::WaitUntil([&] { return stalled.load(); }, kWatcherLimit));
    TimedUnload("over a pass stalled past the wait");
    sim().debugListener = nullptr;

    EXPECT_FALSE(passWentOn) << "the stalled pass went on after the shutdown began";
    HostView after = HostView::Of(sim());
    EXPECT_EQ(after.slots, before.slots);
    EXPECT_EQ(sim().Cell<int32_t>(host101::kThreadCount), 4);
    EXPECT_EQ(sim().Cell<int32_t>(host101::kNextThreadId), 100);
    EXPECT_TRUE(sim().released.empty());
    Play("frames 3");
    std::vector<std::string> lines = LogBody();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[INFO] Tessal - Shutdown");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[INFO] Script_GetCount(15)"), 0);
}

// A stall shorter than the shutdown's wait for the watcher to park: the wait must let a pass that
// stalls so long (a slow log write, a slow host) finish.
constexpr std::chrono::milliseconds kShortStall{1500};

// A pass that stalls in its first line for less than the wait is let finish and park before the
// slots go back: its lines are all there, and the unload then gives the slot it took back.
TEST_F(LifeTest, AnUnloadLetsAPassStalledForLessThanItsWaitFinishFirst) {
    const std::thread::id test = std::this_thread::get_id();
    std::atomic<bool> stalling{false};
    sim().debugListener = [&](const char* text) {
        if (std::this_thread::get_id() != test &&
            std::string(text) == "INFO: [Brindlecast] Thread started\n") {
            stalling = true;
            std::this_thread::sleep_for(kShortStall);
        }
    };
    Load();
    int slot = FirstFreeSlotAboveCount(sim());
    scrThread* displaced = sim().SlotThread(slot);
    sim().SetState(1);
    ASSERT_TRUE(host::WaitUntil([&] { return stalling.load(); }, kWatcherLimit));
    TimedUnload("over a pass stalled for less than the wait");
    sim().debugListener = nullptr;

    EXPECT_EQ(LogBody(), Concat(StartLines(), Attached(15, 100), kEnd));
    EXPECT_EQ(sim().SlotThread(slot), displaced);
    EXPECT_EQ(sim().released, std::vector<scrThread*>{displaced});
}

// Every host routine at a fixed address that the watcher calls stalls: for a time, or until the
// unload has returned. Notes every routine call and whether the watcher made it.
class StalledRoutines {
public:
    StalledRoutines(host::SimHost& sim, std::chrono::milliseconds stall)
        : sim_(sim), test_(std::this_thread::get_id()) {
        sim_.beforeRoutine = [this, stall](const host101::FixedAddress& routine) {
            bool byWatcher = std::this_thread::get_id() != test_;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                calls_.push_back({routine.name, byWatcher});
            }
            if (!byWatcher) return;
            stalling = true;
            host::WaitUntil([this] { return unloaded.load(); }, stall);
            returnedBeforeTheUnload = returnedBeforeTheUnload || !unloaded;
        };
    }
    ~StalledRoutines() {
        unloaded = true;  // a watcher still stalled (after a failed assertion) goes on
        sim_.beforeRoutine = nullptr;
    }

    // The routines the watcher called, in order.
    std::vector<std::string> ByWatcher() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> names;
        for (const Call& call : calls_) {
            if (call.byWatcher) names.push_back(call.routine);
        }
        return names;
    }

    std::atomic<bool> stalling{false};  // the watcher is in a routine, or was
    std::atomic<bool> unloaded{false};  // set by the test
    std::atomic<bool> returnedBeforeTheUnload{false};

private:
    struct Call {
        std::string routine;
        bool byWatcher;
    };
    host::SimHost& sim_;
    std::thread::id test_;
    std::mutex mutex_;
    std::vector<Call> calls_;
};

// After a rebuild of the host's table the editor thread's claim is stale; the host then creates
// its script threads again, and the watcher's pass re-inserts the thread while the host's
// routines stall.
class StalledHostTest : public LifeTest {
protected:
    // Starts the game and rebuilds the table under the editor thread; returns the host thread
    // that the thread displaced before the rebuild.
    scrThread* StartAndRebuild() {
        Load();
        NativeThread* editor = StartGame();
        if (!editor) return nullptr;
        scrThread* givenUp = editor->displacedThread;
        sim().RebuildThreadTable();
        return givenUp;
    }

    // The state drops to 0, the watcher's pass enters its first stalled routine, and the test
    // unloads.
    void UnloadInTheStalledPass(StalledRoutines& routines, const char* what) {
        sim().SetState(0);
        ASSERT_TRUE(host::WaitUntil([&] { return routines.stalling.load(); }, kWatcherLimit));
        TimedUnload(what);
        routines.unloaded = true;
    }

    // Every slot holds the host's own object again, and each host thread the editor thread
    // displaced (the one in slot 16 since the re-insertion, and the one before the rebuild) was
    // released once, by the unloading thread.
    void ExpectEverythingGivenBack(scrThread* givenUp, StalledRoutines& routines) {
        EXPECT_EQ(routines.ByWatcher(), std::vector<std::string>{"string hash routine"})
            << "the watcher called a host routine its pass does not need";
        for (int slot = 0; slot < sim().SlotCount(); ++slot) {
            EXPECT_EQ(sim().SlotThread(slot), &sim().OwnThread(slot)) << slot;
        }
        EXPECT_EQ(sim().released, (std::vector<scrThread*>{&sim().OwnThread(16), givenUp}));
    }
};

// A host whose every routine the watcher can be in stalls for less than the wait: the pass
// finishes and parks, the watcher has called no release routine, and the shutdown gives both
// host threads back.
TEST_F(StalledHostTest, TheShutdownAloneGivesHostThreadsBackAfterAPassThatStalledInTheHost) {
    scrThread* givenUp = StartAndRebuild();
    ASSERT_NE(givenUp, nullptr);
    StalledRoutines routines(sim(), kShortStall);
    UnloadInTheStalledPass(routines, "while the watcher is in a host routine stalled 1.5 s");

    EXPECT_EQ(LogBody(), Concat(StartLines(), Attached(15, 100), Attached(16, 101), kEnd));
    ExpectEverythingGivenBack(givenUp, routines);
}

// A host routine that the watcher is in when the wait ends stalls until the unload is over: the
// shutdown ends the watcher inside it, nothing under the pass gate holds the shutdown, and the
// thread's slot and both host threads go back all the same. Only the Win32 build can end a
// thread wherever it is; the POSIX stand-in lets its watcher return first.
TEST_F(StalledHostTest, AHostRoutineStalledPastTheWaitDoesNotHoldTheUnload) {
#if !defined(_WIN32)
    GTEST_SKIP() << "the POSIX stand-in waits for a watcher in the host's code to return";
#endif
    scrThread* givenUp = StartAndRebuild();
    ASSERT_NE(givenUp, nullptr);
    StalledRoutines routines(sim(), std::chrono::seconds(10));
    UnloadInTheStalledPass(routines,
                           "while the watcher is in a host routine stalled past the wait");

    EXPECT_FALSE(routines.returnedBeforeTheUnload) << "the unload waited for a host routine";
    EXPECT_EQ(LogBody(), Concat(StartLines(), Attached(15, 100),
                                std::vector<std::string>{"[INFO] [Brindlecast] Thread started",
                                                         "[INFO] Script_GetCount(16)"},
                                kEnd));
    ExpectEverythingGivenBack(givenUp, routines);
}

// --- the build check: each thing before it is first used, and again while it is amiss ---

const std::string kAwaiting = "[INFO] Awaiting game thread creation";
const std::string kUsing = "[INFO] Using game version 1.0.1";

// A game's pages as the system reports them when the plug-in loads: the ordinary ones (code
// read-execute, the cells the game writes read-write, its constants read-only), or its code also
// writable, or its code not executable yet: a packed game decrypts it at its entry point, which
// runs while the plug-in's watcher starts, and has it executable by the time it starts up.
struct GameImage {
    const char* name;
    uint8_t codeAtLoad;
};

void PrintTo(const GameImage& image, std::ostream* out) { *out << image.name; }

class GameImageTest : public LifeTest, public testing::WithParamInterface<GameImage> {};

TEST_P(GameImageTest, ThePlugInAttachesToIt) {
    SetCode(GetParam().codeAtLoad);
    Load();
    bool late = !(GetParam().codeAtLoad & platform::kPageExecute);
    if (late) SetCode(host::kReadExecute);
    NativeThread* editor = StartGame();
    ASSERT_NE(editor, nullptr) << "not attached";
    Play("tap F12\nframe\nwait texture\nclick SPAWN");
    EXPECT_EQ(sim().world.PlacedProps().size(), 1u);
    Unload();

    std::vector<std::string> start =
        late ? Concat(BaseLines(), std::vector<std::string>{kAwaiting, kUsing}) : StartLines();
    EXPECT_EQ(LogBody(), Concat(start, Attached(15, 100), kEnd));
}

INSTANTIATE_TEST_SUITE_P(Pages, GameImageTest,
                         testing::Values(GameImage{"Ordinary", host::kReadExecute},
                                         GameImage{"WritableCode", host::kReadWriteExecute},
                                         GameImage{"CodeExecutableOnlyOnceItRuns",
                                                   host::kReadWrite}),
                         [](const auto& info) { return std::string(info.param.name); });

// A change of the state that the watcher makes no pass for: the test waits for its polls.
void ChangeStateWithoutAPass(host::SimHost& sim, int32_t state) {
    sim.SetState(state);
    EXPECT_TRUE(sim.WaitForWatcherPolls()) << "the watcher stopped polling at the state " << state;
}

// A game whose state changes while its code is not executable yet: the pass for that change is
// refused, with one line, and writes nothing; the check is made again at the next change, and
// the first change after the code is there attaches the thread.
TEST_F(LifeTest, ACheckThatFailedIsMadeAgainAtTheNextChangeOfTheState) {
    SetCode(host::kReadWrite);
    Load();
    HostView before = HostView::OfAllButTheState(sim());
    ChangeStateWithoutAPass(sim(), 1);
    ChangeStateWithoutAPass(sim(), 2);
    EXPECT_TRUE(HostView::OfAllButTheState(sim()) == before)
        << "a refused pass wrote into the host";
    EXPECT_EQ(sim().hashCalls.Value() + sim().lookupCalls.Value(), 0u);
    SetCode(host::kReadExecute);
    Play("state 1");
    EXPECT_GE(sim().ForeignSlot(), 0);
    Unload();

    EXPECT_EQ(LogBody(),
              Concat(BaseLines(),
                     std::vector<std::string>{
                         kAwaiting, "[WARN] " + Refusal(host101::kNativeLookupRoutine), kUsing},
                     Attached(15, 100), kEnd));
}

// Another build, whose pages at build 1.0.1's routine addresses hold data: each change of its
// state is refused, the first with the one line of the refusal, and nothing is written; after
// kBuildChecks refusals the watcher stops polling. The unload says only that it is over: no
// thread ever started.
TEST_F(LifeTest, AnotherBuildIsLeftAloneAndNoLongerPolled) {
    SetCode(host::kReadWrite);
    Load();
    HostView before = HostView::OfAllButTheState(sim());
    for (int change = 1; change < kBuildChecks; ++change) {
        ChangeStateWithoutAPass(sim(), change % 3);
    }
    sim().SetState(7);
    EXPECT_FALSE(sim().WaitForWatcherPolls(1, std::chrono::milliseconds(500)))
        << "the watcher polls on after " << kBuildChecks << " refusals";
    sim().SetState(1);
    Play("frames 3");
    EXPECT_TRUE(HostView::OfAllButTheState(sim()) == before) << "a refused game was written";
    EXPECT_TRUE(sim().released.empty());
    EXPECT_EQ(sim().updateCalls, 0);
    Unload();

    EXPECT_EQ(LogBody(),
              Concat(BaseLines(), std::vector<std::string>{
                                      kAwaiting, "[WARN] " + Refusal(host101::kNativeLookupRoutine),
                                      "[INFO] Tessal - Shutdown"}));
}

// A game whose state cannot be read yet when the plug-in loads is refused with one line and
// asked about again at growing intervals; once the state can be read, the watcher goes on as in
// any game.
TEST_F(LifeTest, AStateThatCannotBeReadYetIsAskedAboutAgain) {
    SetPage(host101::kState, host::kNoAccess);
    LoadOnly();
    ASSERT_TRUE(WaitForLine(Refusal(host101::kState), "WARN"));
    SetPage(host101::kState, host::kReadWrite);
    ASSERT_TRUE(WaitForLine("Awaiting game thread creation"));
    ASSERT_NE(StartGame(), nullptr) << "not attached";
    Unload();

    EXPECT_EQ(LogBody(), Concat(BaseLines(),
                                std::vector<std::string>{"[WARN] " + Refusal(host101::kState),
                                                         kUsing, kAwaiting},
                                Attached(15, 100), kEnd));
}

// A test that stops at a failed assertion leaves the library loaded and may leave a debug
// listener that captures its own locals, gone by the time the fixture's teardown unloads the
// library: the shutdown's lines must not reach it.
class LeftLoaded : public LifeTest {
public:
    void LoadAndListen(std::atomic<int>& heard) {
        SetUp();
        Load();
        sim().debugListener = [&heard](const char*) { ++heard; };
    }

private:
    void TestBody() override {}
};

TEST(LifeFixture, ItsTeardownUnloadsWithoutTheTestsDebugListener) {
    std::atomic<int> heard{0};
    {
        LeftLoaded test;
        test.LoadAndListen(heard);
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(heard, 0) << "the teardown's unload logged into the test's listener";
}

}  // namespace
}  // namespace life_test
