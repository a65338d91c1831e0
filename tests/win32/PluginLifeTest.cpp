// The library's life in the 32-bit host: load, the watcher's passes on the fixed state value,
// a kill and restart by the host, shutdown and a second load. The same suite runs in a host
// linked at the game's base and in one linked elsewhere, so every expectation on an address
// holds for the fixed address plus the image's delta.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "bridge/HostAddresses.h"
#include "tests/win32/PluginFixture.h"

namespace {

// Host threads by slot as the host keeps them: id, state, script hash.
struct OwnThread {
    int32_t threadId, state;
    uint32_t scriptHash;
    bool operator==(const OwnThread&) const = default;
};

std::vector<OwnThread> OwnThreads(host::SimHost& sim) {
    std::vector<OwnThread> threads;
    for (int slot = 0; slot < sim.SlotCount(); ++slot) {
        host::HostThread& thread = sim.OwnThread(slot);
        threads.push_back({thread.threadId, thread.state, thread.scriptHash});
    }
    return threads;
}

// The host address of the first byte of the area that differs from `before`, or 0.
uint32_t FirstWrittenAddress(const std::vector<uint8_t>& before) {
    const uint8_t* now = testhost::AreaBegin();
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != now[i]) {
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(now + i)) -
                   testhost::BaseDelta();
        }
    }
    return 0;
}

TEST(TestHostImage, LiesWhereItWasLinkedAndCoversEveryFixedAddress) {
    EXPECT_EQ(testhost::ImageBase(), static_cast<uint32_t>(TESTHOST_IMAGE_BASE));
    EXPECT_EQ(testhost::BaseDelta(), static_cast<uint32_t>(TESTHOST_IMAGE_BASE) - 0x400000u);
    EXPECT_EQ(testhost::CheckImageCoversFixedAddresses(), "");
}

TEST(TestHostImage, RoutineStubsReachTheHostWithItsCallingConventions) {
    ASSERT_EQ(testhost::CheckImageCoversFixedAddresses(), "");
    testhost::KorvathHost game;
    host::SimHost& sim = game.sim();
    auto hash =
        reinterpret_cast<StringHashRoutine>(testhost::Live(host101::kStringHashRoutine.address));
    auto lookup = reinterpret_cast<NativeLookupRoutine>(
        testhost::Live(host101::kNativeLookupRoutine.address));
    auto update = reinterpret_cast<ThreadUpdateRoutine>(
        testhost::Live(host101::kThreadUpdateRoutine.address));
    auto release = reinterpret_cast<ThreadReleaseRoutine>(
        testhost::Live(host101::kThreadReleaseRoutine.address));

    EXPECT_EQ(hash("Brindlecast"), host::HashString("Brindlecast"));
    EXPECT_NE(lookup(hash("CREATE_OBJECT")), nullptr);
    EXPECT_EQ(lookup(hash("NO_SUCH_NATIVE")), nullptr);
    update(&sim.OwnThread(3), 7);
    EXPECT_EQ(sim.updateCalls, 1);
    release(&sim.OwnThread(5));
    EXPECT_EQ(sim.released, std::vector<GameTypes::scrThread*>{&sim.OwnThread(5)});
}

TEST_F(PluginTest, WhileTheStateStaysZeroNothingIsAttachedAndTheHostIsNotWritten) {
    std::vector<uint8_t> area(testhost::AreaBegin(), testhost::AreaBegin() + testhost::AreaSize());
    std::vector<OwnThread> threads = OwnThreads(sim());
    Load();
    game().RunFrames(3);
    ASSERT_TRUE(game().WaitForPolls(50));
    game().RunFrames(3);
    Unload();

    EXPECT_EQ(game().PluginSlot(), -1);
    EXPECT_EQ(FirstWrittenAddress(area), 0u)
        << std::hex << "written: 0x" << FirstWrittenAddress(area);
    EXPECT_EQ(OwnThreads(sim()), threads);
    EXPECT_TRUE(sim().released.empty());
    EXPECT_EQ(sim().updateCalls, 0);
    EXPECT_EQ(LogBody(), Concat(StartLines(), {"[INFO] [Brindlecast] Thread Terminated",
                                               "[INFO] Tessal - Shutdown"}));
    // The debugger output carries the same lines in its own form, the banner first.
    std::vector<std::string> expected;
    for (const std::string& line : LogBody()) {
        expected.push_back("INFO: " + line.substr(std::strlen("[INFO] ")) + "\n");
    }
    EXPECT_EQ(sim().DebuggerLines(), expected);
}

TEST_F(PluginTest, AThreadKilledByTheHostRestartsInItsSlotWithItsId) {
    Load();
    NativeThread* editor = StartGame();
    ASSERT_NE(editor, nullptr);
    int slot = game().PluginSlot();
    int32_t id = LoadShared(editor->threadId);
    ASSERT_EQ(sim().State(), 2);

    sim().KillSlot(slot);  // through the class pointer, as the host does
    EXPECT_EQ(LoadShared(editor->state), GameTypes::kStateKilled);
    size_t ticks = NativeCalls("NETWORK_IS_GAME_RANKED");
    game().RunFrames(3);
    EXPECT_EQ(NativeCalls("NETWORK_IS_GAME_RANKED"), ticks) << "a killed thread ticked";
    EXPECT_EQ(*testhost::LiveCell<GameTypes::scrThread*>(host101::kActiveThread), nullptr);

    sim().SetState(3);
    ASSERT_TRUE(game().WaitForLogLine("[INFO] [Brindlecast] Thread restarted"));
    EXPECT_EQ(game().PluginThreadIn(slot), editor);
    EXPECT_EQ(LoadShared(editor->threadId), id);
    EXPECT_EQ(LoadShared(editor->state), GameTypes::kStateRunnable);
    game().RunFrames(3);
    EXPECT_EQ(NativeCalls("NETWORK_IS_GAME_RANKED"), ticks + 3)
        << "the restarted thread does not tick";

    Unload();
    EXPECT_EQ(LogBody(), Concat(StartLines(), {
                                                  "[INFO] [Brindlecast] Thread started",
                                                  "[INFO] Script_GetCount(15)",
                                                  "[INFO] [Brindlecast] Thread reset",
                                                  "[INFO] Script_NextThreadId 100",
                                                  "[INFO] [Brindlecast] Thread killed",
                                                  "[INFO] [Brindlecast] Thread reset",
                                                  "[INFO] [Brindlecast] Thread restarted",
                                                  "[INFO] [Brindlecast] Thread Terminated",
                                                  "[INFO] Tessal - Shutdown",
                                              }));
}

// FreeLibrary never waits on a watcher that is not in a pass: right after LoadLibrary (the
// loader has not let it start yet) and once it polls. The time it took is in the output, for a
// reader; nothing asserts it.
TEST_F(PluginTest, UnloadingIsPromptRightAfterTheLoadAndOnceTheWatcherPolls) {
    for (bool watcherRan : {false, true}) {
        SCOPED_TRACE(watcherRan ? "after the watcher ran" : "right after the load");
        std::string error;
        ASSERT_TRUE(game().Load(pluginDir / "Tessal.dll", &error)) << error;
        if (watcherRan) {
            ASSERT_TRUE(game().WaitForPolls(5));
        }
        auto start = std::chrono::steady_clock::now();
        Unload();
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        std::printf("FreeLibrary %s took %.3f ms\n",
                    watcherRan ? "after polls" : "right after LoadLibrary", took.count() / 1000.0);
        std::vector<std::string> lines = LogBody();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), StartLines().front());
        EXPECT_EQ(lines[lines.size() - 2], "[INFO] [Brindlecast] Thread Terminated");
        EXPECT_EQ(lines.back(), "[INFO] Tessal - Shutdown");
        EXPECT_EQ(game().PluginSlot(), -1);
    }
}

// A pass that stalls (in its first log line, until the shutdown has begun giving the slots
// back, after its bounded wait) writes nothing into the host afterwards, and the shutdown ends
// it: the table, the counters and the releases stay as the host had them. The shutdown's own
// "Thread Terminated" line frees the stalled pass and then holds the shutdown a moment, to give
// the pass every chance to go on before it is ended.
TEST_F(PluginTest, AnUnloadThatOvertakesAStalledPassLeavesTheHostAsItWas) {
    std::atomic<bool> stalled{false}, shutdownBegun{false}, passWentOn{false};
    std::thread::id watcher;
    sim().debugListener = [&](const char* text) {
        std::string line(text);
        if (line == "INFO: [Brindlecast] Thread Terminated\n") {
            shutdownBegun = true;
            testhost::WaitUntil([&] { return passWentOn.load(); }, std::chrono::milliseconds(300));
        } else if (line == "INFO: [Brindlecast] Thread started\n") {
            watcher = std::this_thread::get_id();
            stalled = true;
            testhost::WaitUntil([&] { return shutdownBegun.load(); });
        } else if (shutdownBegun && std::this_thread::get_id() == watcher) {
            passWentOn = true;
        }
    };
    Load();
    std::vector<GameTypes::scrThread*> slots;
    for (int slot = 0; slot < sim().SlotCount(); ++slot) slots.push_back(sim().SlotThread(slot));
    int32_t count = *testhost::LiveCell<int32_t>(host101::kThreadCount);
    int32_t nextId = *testhost::LiveCell<int32_t>(host101::kNextThreadId);
    sim().SetState(1);
    ASSERT_TRUE(testhost::WaitUntil([&] { return stalled.load(); }));
    auto start = std::chrono::steady_clock::now();
    Unload();
    std::printf("FreeLibrary over a stalled pass took %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
    sim().debugListener = nullptr;

    EXPECT_FALSE(passWentOn) << "the stalled pass went on after the shutdown began";
    for (int slot = 0; slot < sim().SlotCount(); ++slot) {
        EXPECT_EQ(sim().SlotThread(slot), slots[slot]) << slot;
    }
    EXPECT_EQ(*testhost::LiveCell<int32_t>(host101::kThreadCount), count);
    EXPECT_EQ(*testhost::LiveCell<int32_t>(host101::kNextThreadId), nextId);
    EXPECT_TRUE(sim().released.empty());
    game().RunFrames(3);
    std::vector<std::string> lines = LogBody();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[INFO] Tessal - Shutdown");
}

TEST_F(PluginTest, LoadingAgainStartsFreshAndTruncatesTheLog) {
    Load();
    NativeThread* first = StartGame();
    ASSERT_NE(first, nullptr);
    GameTypes::scrThread* own16 = &sim().OwnThread(16);
    ASSERT_EQ(game().PluginThreadIn(16), first);
    game().SwitchEditor();
    ASSERT_TRUE(game().WaitForMenu());
    Unload();
    ASSERT_EQ(sim().SlotThread(16), own16);

    // The game runs on at state 2. A fresh library's thread is not killed, so the first pass
    // leaves it out of the table; a thread left over from the first life would be restarted.
    Load();
    ASSERT_TRUE(game().WaitForPolls(5));
    EXPECT_EQ(game().PluginSlot(), -1);
    sim().SetState(1);  // the host creates its script threads anew
    ASSERT_TRUE(game().WaitForAttachment());
    NativeThread* second = game().PluginThreadIn(16);  // counter 5 + 1, plus 10
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->displacedThread, own16);
    EXPECT_EQ(LoadShared(second->threadId), 101);
    // A fresh editor: switched off, so its ticks draw nothing.
    game().RunFrames(5);
    EXPECT_TRUE(sim().world.drawList.empty());
    EXPECT_FALSE(game().MenuDrawn());

    Unload();
    EXPECT_EQ(LogBody(), Concat(StartLines(), {
                                                  "[INFO] [Brindlecast] Thread started",
                                                  "[INFO] Script_GetCount(16)",
                                                  "[INFO] [Brindlecast] Thread reset",
                                                  "[INFO] Script_NextThreadId 101",
                                                  "[INFO] [Brindlecast] Thread Terminated",
                                                  "[INFO] Tessal - Shutdown",
                                              }));
    EXPECT_EQ(sim().released, (std::vector<GameTypes::scrThread*>{own16, own16}));
}

}  // namespace
