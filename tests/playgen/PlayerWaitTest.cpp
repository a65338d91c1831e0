// The sandbox's `state` step returns only once the watcher's pass for it is over, so that a
// `kill` right after it cannot fall into the pass and be undone by it: a long run of random
// plays saw the win32 build, where the pass takes longer, go on with an editor thread that the
// native build had killed. Here the watcher is a thread of the test's own that runs the bridge's
// real pass and stalls in the middle of an insertion, after the thread, running from before, is
// in its slot again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/NativeThread.h"
#include "bridge/PassGate.h"
#include "editor/CustomThread.h"
#include "host/SimHost.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/PlayRecord.h"

namespace {

using namespace sandbox;

// The watcher's loop: it sleeps through the host between polls, as the plug-in's does, and makes
// a pass whenever the state changed.
class Watcher {
public:
    Watcher(host::SimHost& host, NativeThread& thread)
        : host_(host), thread_(thread), loop_([this] { Run(); }) {}
    ~Watcher() {
        stop_ = true;
        loop_.join();
    }
    std::atomic<int> passes{0};

private:
    void Run() {
        int32_t remembered = 0;
        while (!stop_) {
            host_.PluginSleep(1);
            int32_t state = host_.State();
            if (state == remembered) continue;
            remembered = state;
            Attach(thread_);
            ++passes;
        }
    }
    host::SimHost& host_;
    NativeThread& thread_;
    std::atomic<bool> stop_{false};
    std::thread loop_;
};

// The simulated host with a watcher of its own: only the sandbox's waits for it are real.
class WatchedHost final : public PluginHost {
public:
    explicit WatchedHost(host::SimHost& host) : host_(host) {}
    host::SimHost& sim() override { return host_; }
    std::optional<std::string> Load(const std::filesystem::path&) override { return {}; }
    std::optional<std::string> Unload() override { return {}; }
    bool RouteThisProgramsKeys() override { return true; }

private:
    host::SimHost& host_;
};

TEST(PlayerStateStep, ReturnsOnlyOnceTheWatchersPassIsOver) {
    TempDir dir;
    host::SimHost host;
    host.echoDebugOutput = false;
    g_hostBaseDelta = host.moduleBase() - host101::kPreferredBase;
    g_game = &g_gameVersion101;
    g_passGate.Open();
    CustomThread thread;
    // The insertion resets the thread after it is in its slot; the stall comes there.
    std::atomic<bool> stall{false};
    LogCapture log([&] {
        if (stall && log.lines.back().find("] Thread reset") != std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    WatchedHost plugin(host);
    PlayRecord record(host, dir.path / "ObjectSave.bin");
    Player player(plugin, record, {dir.path / "Tessal.log", dir.path / "ObjectSave.bin"});
    {
        Watcher watcher(host, thread);
        ASSERT_FALSE(player.Play({Step{1, SetState{1}}}));
        ASSERT_EQ(watcher.passes, 1);
        host.RebuildThreadTable();  // out of the table, and still running
        stall = true;
        ASSERT_FALSE(player.Play({Step{2, SetState{0}}}));
        EXPECT_EQ(watcher.passes, 2) << "the step returned in the middle of the pass";
    }
    Detach(thread);
}

}  // namespace
