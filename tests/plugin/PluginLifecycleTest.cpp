// The plug-in's whole life in a host process: load, the watcher's attachment passes, shutdown.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/HostAddresses.h"
#include "bridge/NativeThread.h"
#include "bridge/SharedCell.h"
#include "host/SimHost.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// Waits for a condition that another thread brings about; fails the test after a generous time.
template <typename Condition>
bool WaitUntil(Condition condition) {
    // Nothing is asserted here: the caller gets false after 10 s and must wrap the call in
    // ASSERT_TRUE if the test cannot go on without the condition. A condition that already holds
    // returns at once, without a sleep.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        // The deadline is looked at only after the condition has just failed, so a condition that
        // came true during the last sleep still counts.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What RecordThreadAtShutdown copies. threadId and slotIndex start at values other than those
// expected at shutdown (0 and -1), so a listener that never ran fails the comparison. displaced
// starts at the expected null and shows nothing by itself.
struct ThreadFields {
    int32_t state = -1, threadId = -1, slotIndex = 0;
    GameTypes::scrThread* displaced = nullptr;
};

// Each test gets its own folder, its own copy of the library and its own simulated host. One test
// may load the library several times into the same host, which then keeps its state from one life
// to the next.
class PluginLifecycleTest : public testing::Test {
protected:
    explicit PluginLifecycleTest(host::HostOptions options = {}) : host(options) {
        host.echoDebugOutput = false;
        // The log appears beside the loaded library, so a copy in the temporary folder gives each
        // test a Tessal.log of its own.
        std::filesystem::copy_file(TESSAL_PLUGIN_FILE, dir.path / "Tessal.so");
    }
    ~PluginLifecycleTest() override {
        // Reached with a library still loaded when a failed assertion ended the test early. It has
        // to happen in the destructor's body, while host and dir still exist, because the shutdown
        // logs through the host.
        if (library_) Unload();
    }

    // Returns after the last of the start lines, so a test that compares the whole log finds all
    // four. A failed assertion in this helper ends only the helper, not the test that called it.
    void Load() {
        LoadOnly();
        ASSERT_TRUE(WaitForLine("Awaiting game thread creation"));
    }
    // Without waiting for the watcher.
    void LoadOnly() {
        // RTLD_NOW makes an unresolved symbol fail here rather than at its first call; RTLD_LOCAL
        // keeps the plug-in's symbols from serving libraries loaded later.
        library_ = dlopen((dir.path / "Tessal.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    void Unload() {
        ASSERT_EQ(dlclose(library_), 0);
        // Cleared only after a successful close, so that the destructor does not close the same
        // handle twice.
        library_ = nullptr;
    }

    // Lines of the log file after its two header lines.
    std::vector<std::string> LogLines() const {
        std::ifstream in(dir.path / "Tessal.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // ASSERT macros need a void function, so this one only records the failure. With fewer
        // than two lines, at() below throws before the iterator arithmetic could run past the end.
        EXPECT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.at(0).rfind("Log start: ", 0), 0u);
        EXPECT_EQ(lines.at(1), std::string(47, '-'));
        return {lines.begin() + 2, lines.end()};
    }

    // Looks for a whole INFO line among all those the host has kept, so an earlier line satisfies
    // it at once. Wait for text that only the expected event writes, such as id 101 after an
    // insertion with id 100.
    bool WaitForLine(const std::string& message) {
        return WaitUntil([&] {
            for (const std::string& line : host.DebuggerLines()) {
                if (line == "INFO: " + message + "\n") return true;
            }
            return false;
        });
    }

    bool WaitForPolls(uint64_t polls) {
        // The target is relative to the present count: with 200 accesses so far and 50 polls asked
        // for, it waits for 250.
        uint64_t target = host.Accesses(host101::kState) + polls;
        return WaitUntil([&] { return host.Accesses(host101::kState) >= target; });
    }

    // Null means that the slot holds the host's own object. Any other object is taken for the
    // plug-in's thread without a check, so the cast is right only while nothing else puts objects
    // in the table.
    NativeThread* PluginThreadIn(int slot) const {
        GameTypes::scrThread* thread = host.SlotThread(slot);
        return thread == &const_cast<host::SimHost&>(host).OwnThread(slot)
                   ? nullptr
                   : static_cast<NativeThread*>(thread);
    }

    // The editor thread's bridge fields at the moment the shutdown logs its last line.
    void RecordThreadAtShutdown(NativeThread* thread) {
        // Install this before Unload, since the line arrives during dlclose. The fields are copied
        // at that moment so that the test can compare them afterwards without touching the thread
        // object. It replaces any listener set before.
        host.debugListener = [this, thread](const char* text) {
            if (std::string(text) != "INFO: Tessal - Shutdown\n") return;
            atShutdown.state = LoadShared(thread->state);
            atShutdown.threadId = LoadShared(thread->threadId);
            atShutdown.slotIndex = thread->slotIndex;
            atShutdown.displaced = thread->displacedThread;
        };
    }

    TempDir dir;
    host::SimHost host;
    ThreadFields atShutdown;

private:
    void* library_ = nullptr;
};

// The log file's form of the lines, for a host at the default base; the debugger output writes
// "INFO: " instead of "[INFO] ".
const std::vector<std::string> kStartLines = {
    "[INFO] Korvath Tessal 0.3.0- Unsanctioned - Initialized",
    "[INFO] Process base address: 0x400000",
    "[INFO] Using game version 1.0.1",
    "[INFO] Awaiting game thread creation",
};

// The first list is taken by value, so extending it leaves kStartLines unchanged.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PluginLifecycleTest, WhileTheStateStaysZeroNothingIsAttached) {
    Load();
    // Fifty more reads of an unchanged state give the watcher ample chance to make a pass it
    // should not make.
    ASSERT_TRUE(WaitForPolls(50));
    Unload();

    for (int slot = 0; slot < host.SlotCount(); ++slot) EXPECT_EQ(PluginThreadIn(slot), nullptr);
    EXPECT_EQ(host.Accesses(host101::kThreadTable), 0u);
    EXPECT_EQ(host.Accesses(host101::kThreadCount), 0u);
    EXPECT_EQ(host.Accesses(host101::kNextThreadId), 0u);
    EXPECT_TRUE(host.released.empty());
    EXPECT_EQ(LogLines(), Concat(kStartLines, {"[INFO] [Brindlecast] Thread Terminated",
                                               "[INFO] Tessal - Shutdown"}));
    // The debugger output carries the same lines in its own form, in the same order.
    std::vector<std::string> debugger = host.DebuggerLines();
    // Four start lines and two shutdown lines; the log file's two header lines have no counterpart
    // here.
    ASSERT_EQ(debugger.size(), 6u);
    EXPECT_EQ(debugger.front(), "INFO: Korvath Tessal 0.3.0- Unsanctioned - Initialized\n");
    EXPECT_EQ(debugger.back(), "INFO: Tessal - Shutdown\n");
}

TEST_F(PluginLifecycleTest, AttachesOnTheFirstChangeAndGivesTheSlotBackAtUnload) {
    Load();
    GameTypes::scrThread* own16 = host.SlotThread(16);
    host.SetState(1);
    // This is the last line an insertion logs, so the thread is in its slot by now.
    ASSERT_TRUE(WaitForLine("Script_NextThreadId 100"));
    NativeThread* editor = PluginThreadIn(16);  // counter 4 + 1, plus 10: slot 15 is taken
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(editor->Name(), "Brindlecast");
    EXPECT_EQ(editor->displacedThread, own16);
    for (int frame = 0; frame < 5; ++frame) host.RunFrame();

    RecordThreadAtShutdown(editor);
    Unload();
    EXPECT_EQ(host.SlotThread(16), own16);
    EXPECT_EQ(host.released, std::vector<GameTypes::scrThread*>{own16});
    // By the last line the thread has been killed and has given up its id, its slot and the host
    // thread it displaced.
    EXPECT_EQ(atShutdown.state, GameTypes::kStateKilled);
    EXPECT_EQ(atShutdown.threadId, 0);
    EXPECT_EQ(atShutdown.displaced, nullptr);
    EXPECT_EQ(atShutdown.slotIndex, -1);
    EXPECT_EQ(LogLines(), Concat(kStartLines, {
                                                  "[INFO] [Brindlecast] Thread started",
                                                  "[INFO] Script_GetCount(15)",
                                                  "[INFO] [Brindlecast] Thread reset",
                                                  "[INFO] Script_NextThreadId 100",
                                                  "[INFO] [Brindlecast] Thread Terminated",
                                                  "[INFO] Tessal - Shutdown",
                                              }));
}

TEST_F(PluginLifecycleTest, EveryChangeOfStateIsOnePassAndNoChangeIsNone) {
    Load();
    host.SetState(1);  // pass 1: insertion
    ASSERT_TRUE(WaitForLine("Script_NextThreadId 100"));
    host.KillSlot(16);
    host.SetState(2);  // pass 2: the killed thread restarts
    // Each change must be seen before the next one: if the state went from 1 to 2 and back to 1
    // between two polls, the watcher would notice nothing.
    ASSERT_TRUE(WaitForLine("[Brindlecast] Thread restarted"));
    host.SetState(1);  // pass 3: inserted again, in the slot it holds
    ASSERT_TRUE(WaitForLine("Script_NextThreadId 101"));
    uint64_t tableReads = host.Accesses(host101::kThreadTable);
    ASSERT_TRUE(WaitForPolls(50));
    // An unchanged read count over 50 polls shows that polling alone never touches the table.
    EXPECT_EQ(host.Accesses(host101::kThreadTable), tableReads);

    NativeThread* editor = PluginThreadIn(16);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(LoadShared(editor->threadId), 101);
    EXPECT_EQ(LoadShared(editor->state), GameTypes::kStateRunning);
    Unload();
    EXPECT_EQ(LogLines(), Concat(kStartLines, {
                                                  "[INFO] [Brindlecast] Thread started",
                                                  "[INFO] Script_GetCount(15)",
                                                  "[INFO] [Brindlecast] Thread reset",
                                                  "[INFO] Script_NextThreadId 100",
                                                  "[INFO] [Brindlecast] Thread killed",
                                                  "[INFO] [Brindlecast] Thread reset",
                                                  "[INFO] [Brindlecast] Thread restarted",
                                                  "[INFO] [Brindlecast] Thread started",
                                                  "[INFO] Script_GetCount(16)",
                                                  "[INFO] [Brindlecast] Thread reset",
                                                  "[INFO] Script_NextThreadId 101",
                                                  "[INFO] [Brindlecast] Thread Terminated",
                                                  "[INFO] Tessal - Shutdown",
                                              }));
    // The second insertion found the editor in its own slot and displaced nobody, so only the
    // first one's host thread is released.
    EXPECT_EQ(host.released.size(), 1u);
}

TEST_F(PluginLifecycleTest, LoadingAgainStartsFreshAndTruncatesTheLog) {
    Load();
    host.SetState(1);
    ASSERT_TRUE(WaitForLine("Script_NextThreadId 100"));
    Unload();

    Load();  // the state is already 1, which differs from the fresh watcher's 0
    ASSERT_TRUE(WaitForLine("Script_NextThreadId 101"));
    Unload();
    // The host's counters go on from the first life: 16 and 101 instead of 15 and 100. None of the
    // first life's lines is left, which shows the truncation.
    EXPECT_EQ(LogLines(), Concat(kStartLines, {
                                                  "[INFO] [Brindlecast] Thread started",
                                                  "[INFO] Script_GetCount(16)",
                                                  "[INFO] [Brindlecast] Thread reset",
                                                  "[INFO] Script_NextThreadId 101",
                                                  "[INFO] [Brindlecast] Thread Terminated",
                                                  "[INFO] Tessal - Shutdown",
                                              }));
    EXPECT_EQ(host.released.size(), 2u);
}

TEST_F(PluginLifecycleTest, WithoutALogFileTheDebuggerOutputStillGetsEveryLine) {
    // A folder where the log file would go: opening it fails even for a superuser.
    std::filesystem::create_directory(dir.path / "Tessal.log");
    Load();
    host.SetState(1);
    ASSERT_TRUE(WaitForLine("Script_NextThreadId 100"));
    Unload();
    EXPECT_TRUE(std::filesystem::is_directory(dir.path / "Tessal.log"));
    std::vector<std::string> debugger = host.DebuggerLines();
    // Four start lines, four of the insertion and two of the shutdown.
    ASSERT_EQ(debugger.size(), 10u);
    EXPECT_EQ(debugger.front(), "INFO: Korvath Tessal 0.3.0- Unsanctioned - Initialized\n");
    EXPECT_EQ(debugger[4], "INFO: [Brindlecast] Thread started\n");
    EXPECT_EQ(debugger.back(), "INFO: Tessal - Shutdown\n");
}

// An unload never waits on a watcher that is not in a pass: right after the load, and once it
// polls. The time it took is in the output, for a reader; nothing asserts it.
TEST_F(PluginLifecycleTest, UnloadingIsPromptRightAfterTheLoadAndOnceTheWatcherPolls) {
    for (bool watcherRan : {false, true}) {
        SCOPED_TRACE(watcherRan ? "after the watcher ran" : "right after the load");
        host.debugListener = nullptr;
        if (watcherRan) {
            Load();
            ASSERT_TRUE(WaitForPolls(5));
        } else {
            LoadOnly();
        }
        auto start = std::chrono::steady_clock::now();
        Unload();
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        std::printf("unload %s took %.3f ms\n", watcherRan ? "after polls" : "right after load",
                    took.count() / 1000.0);
        std::vector<std::string> lines = LogLines();
        // Right after the load the watcher may not have logged its lines yet, so only the first
        // line and the last two are compared.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), kStartLines.front());
        EXPECT_EQ(lines[lines.size() - 2], "[INFO] [Brindlecast] Thread Terminated");
        EXPECT_EQ(lines.back(), "[INFO] Tessal - Shutdown");
        for (int slot = 0; slot < host.SlotCount(); ++slot)
            EXPECT_EQ(PluginThreadIn(slot), nullptr);
    }
}

// A pass that stalls (here in its first log line, until the shutdown has begun giving the slots
// back, which is after the shutdown's bounded wait) writes nothing into the host afterwards:
// the table, the counters and the releases stay as the host had them, and the host's frames go
// on without calling into the unloaded library.
TEST_F(PluginLifecycleTest, AnUnloadThatOvertakesAStalledPassLeavesTheHostAsItWas) {
    // Atomic because the listener runs on the watcher's thread and on the unloading one, while the
    // test reads them too.
    std::atomic<bool> stalled{false}, shutdownBegun{false};
    host.debugListener = [&](const char* text) {
        std::string line(text);
        if (line == "INFO: [Brindlecast] Thread Terminated\n") shutdownBegun = true;
        if (line != "INFO: [Brindlecast] Thread started\n") return;
        stalled = true;
        // The result is ignored: after 10 s the stall ends by itself, so the watcher's thread is
        // not held for good.
        WaitUntil([&] { return shutdownBegun.load(); });
    };
    Load();
    std::vector<GameTypes::scrThread*> slots;
    for (int slot = 0; slot < host.SlotCount(); ++slot) slots.push_back(host.SlotThread(slot));
    host.SetState(1);
    // The unload must start while the pass is held inside its log call; earlier, there would be no
    // pass to overtake.
    ASSERT_TRUE(WaitUntil([&] { return stalled.load(); }));
    Unload();

    for (int slot = 0; slot < host.SlotCount(); ++slot)
        EXPECT_EQ(host.SlotThread(slot), slots[slot]);
    // The values the host started with; a completed insertion would have moved both on.
    EXPECT_EQ(host.Cell<int32_t>(host101::kThreadCount), 4);
    EXPECT_EQ(host.Cell<int32_t>(host101::kNextThreadId), 100);
    EXPECT_TRUE(host.released.empty());
    // If a slot still pointed to the editor's thread, this frame would call into code that is no
    // longer loaded.
    host.RunFrame();
    EXPECT_EQ(host.DebuggerLines().back(), "INFO: Tessal - Shutdown\n");
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(lines.back(), "[INFO] Tessal - Shutdown");
    // In a normal insertion this line follows "Thread started" directly, so its absence shows that
    // the pass went no further once the stall ended.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[INFO] Script_GetCount(15)"), 0);
}

class RelocatedHostTest : public PluginLifecycleTest {
protected:
    // Relocated is static because it runs before the base class and its host are constructed.
    RelocatedHostTest() : PluginLifecycleTest(Relocated()) {}
    static host::HostOptions Relocated() {
        host::HostOptions options;
        // Against the 0x400000 in kStartLines, this moves every host address by 0x2640000.
        options.moduleBase = 0x2A40000;
        return options;
    }
};

TEST_F(RelocatedHostTest, EveryOperationLandsOnItsAddressPlusTheDelta) {
    Load();
    EXPECT_TRUE(WaitForLine("Process base address: 0x2a40000"));
    host.SetState(1);
    // The same id and slot as at the default base, which the plug-in reaches only if it reads and
    // writes the host's cells at their shifted addresses.
    ASSERT_TRUE(WaitForLine("Script_NextThreadId 100"));
    EXPECT_NE(PluginThreadIn(16), nullptr);
    host.RunFrame();
    Unload();
    EXPECT_EQ(host.released.size(), 1u);
}

}  // namespace
