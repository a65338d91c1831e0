// The native plug-in loaded and unloaded over and over while the host flips its state, runs
// frames and kills the plug-in's thread from its frame thread and from another thread; at quiet
// moments it rebuilds its table. Every round is its own life of the library with its own
// simulated host, played from a seed of its own, and has its own time limit: a round that hangs
// aborts the suite with what it was waiting for.
//
// Checked in every round: on every frame the plug-in's thread is in at most one slot and every
// other slot holds the host's own object; after the state has dropped to 0 or 1 and the
// watcher's pass is over, the thread in the table is not killed; after the unload every slot
// holds the host's own object again, every host thread the plug-in was seen to displace has
// been released exactly once, by the unloading thread, no running host thread was released, and
// "Tessal - Shutdown" was the last line.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/HostAddresses.h"
#include "bridge/SharedCell.h"
#include "host/HostThread.h"
#include "host/SimHost.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using GameTypes::scrThread;

constexpr int kRounds = 1000;
// Far beyond what a round takes even under ThreadSanitizer: only a hang reaches it.
constexpr auto kRoundLimit = 60s;

// Aborts the process, saying what the round was waiting for, when a round outlives its limit.
class Watchdog {
public:
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Round(int round) {
        std::lock_guard<std::mutex> lock(mutex_);
        round_ = round;
        deadline_ = std::chrono::steady_clock::now() + kRoundLimit;
    }
    // What the round does now, for the message.
    void Doing(const char* what) {
        std::lock_guard<std::mutex> lock(mutex_);
        doing_ = what;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, 50ms, [this] { return done_; })) {
            if (round_ >= 0 && std::chrono::steady_clock::now() > deadline_) {
                std::fprintf(stderr, "stress round %d hung for over %lld s while %s\n", round_,
                             static_cast<long long>(kRoundLimit.count()), doing_);
                std::abort();
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    int round_ = -1;
    const char* doing_ = "starting";
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};

// One life of the library in a host of its own.
class Round {
public:
    Round(int seed, const std::filesystem::path& plugin, Watchdog& watchdog)
        : plugin_(plugin), watchdog_(watchdog), random_(seed) {
        host_.echoDebugOutput = false;
        host_.natives.recording = false;
        // The round's own thread loads and unloads; the watcher and the frame thread release
        // nothing.
        host_.beforeRoutine =
            [this, unloading = std::this_thread::get_id()](const host101::FixedAddress& routine) {
                if (routine.address == host101::kThreadReleaseRoutine.address &&
                    std::this_thread::get_id() != unloading) {
                    Fail("a host thread was released by a thread other than the unloading one");
                }
            };
    }

    // Empty when every check held; otherwise what broke first.
    std::string Play() {
        watchdog_.Doing("loading the plug-in");
        void* library = dlopen(plugin_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::string("dlopen: ") + dlerror();

        FlipAndKill();
        if (failure_.empty()) SettleAtZeroOrOne();
        if (failure_.empty() && Chance(4)) RebuildAtAQuietMoment();

        watchdog_.Doing("unloading the plug-in");
        bool overlap = Chance(2);
        std::atomic<bool> unloaded{false};
        std::thread flipper;
        if (overlap) {  // the host goes on changing its state while the library unloads
            flipper = std::thread([&, seed = random_()] {
                std::mt19937 random(seed);
                while (!unloaded.load()) {
                    host_.SetState(static_cast<int32_t>(random() % 6) - 1);
                    std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
                }
            });
        }
        int closed = dlclose(library);
        unloaded.store(true);
        if (flipper.joinable()) flipper.join();
        if (closed != 0) return std::string("dlclose: ") + dlerror();
        if (failure_.empty()) CheckUnloaded();
        return failure_;
    }

private:
    bool Chance(int oneIn) { return random_() % oneIn == 0; }

    void Fail(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_.empty()) failure_ = what;
    }

    // The plug-in's thread if it is in the table, after checking that it is in one slot only
    // and that every other slot holds the host's own object; notes what it displaced there.
    scrThread* CheckTable() {
        scrThread* plugin = nullptr;
        for (int slot = 0; slot < host_.SlotCount(); ++slot) {
            scrThread* thread = host_.SlotThread(slot);
            if (thread == &host_.OwnThread(slot)) continue;
            if (plugin) {
                Fail(thread == plugin ? "the plug-in's thread is in two slots"
                                      : "a slot holds an object that is neither the host's own "
                                        "nor the plug-in's thread");
                return plugin;
            }
            plugin = thread;
            std::lock_guard<std::mutex> lock(mutex_);
            displaced_.insert(&host_.OwnThread(slot));
        }
        return plugin;
    }

    // The host's frames and kills on two threads while the state flips on this one.
    void FlipAndKill() {
        watchdog_.Doing("flipping the state while the host runs frames and kills");
        std::atomic<bool> stop{false};
        std::atomic<scrThread*> seen{nullptr};
        std::thread frames([&, seed = random_()] {
            std::mt19937 random(seed);
            while (!stop.load()) {
                host_.RunFrame();
                scrThread* plugin = CheckTable();
                seen.store(plugin);
                if (plugin && random() % 8 == 0) host::CallKillSlot(plugin);
            }
        });
        std::thread killer([&, seed = random_()] {
            std::mt19937 random(seed);
            while (!stop.load()) {
                if (scrThread* plugin = seen.load(); plugin && random() % 4 == 0) {
                    host::CallKillSlot(plugin);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
            }
        });
        int flips = 1 + static_cast<int>(random_() % 12);
        for (int i = 0; i < flips; ++i) {
            host_.SetState(static_cast<int32_t>(random_() % 6) - 1);
            std::this_thread::sleep_for(std::chrono::microseconds(random_() % 1000));
        }
        stop.store(true);
        frames.join();
        killer.join();
    }

    // Sets the state and waits until the watcher's pass for it is over.
    void ChangeStateAndWait(int32_t state, const char* doing) {
        watchdog_.Doing(doing);
        host_.SetState(state);
        // A watcher that never polls again is the watchdog's to report, with what this was.
        host_.WaitForWatcherPolls(1, 2 * kRoundLimit);
    }

    // A drop to 0 or 1 attaches the thread, or puts a killed one that kept its slot back to work.
    // The state goes to 2 or more first, so that the drop is surely a change to the watcher
    // (flips faster than its polls are never seen).
    void SettleAtZeroOrOne() {
        ChangeStateAndWait(2 + static_cast<int32_t>(random_() % 3),
                           "waiting for the watcher's pass at a state of 2 or more");
        if (scrThread* plugin = CheckTable(); plugin && Chance(2)) host::CallKillSlot(plugin);
        int32_t state = static_cast<int32_t>(random_() % 2);
        ChangeStateAndWait(state, "waiting for the watcher's pass after a drop to 0 or 1");
        scrThread* plugin = CheckTable();
        if (plugin && LoadShared(plugin->state) == GameTypes::kStateKilled) {
            Fail("the thread in the table is still killed after a pass at state " +
                 std::to_string(state));
        }
    }

    // The host rebuilds its table while nothing else runs, then the state changes once more.
    void RebuildAtAQuietMoment() {
        watchdog_.Doing("rebuilding the table");
        CheckTable();
        host_.RebuildThreadTable();
        if (Chance(2)) {
            ChangeStateAndWait(host_.State() == 1 ? 0 : 1,
                               "waiting for the watcher's pass after a rebuild");
            CheckTable();
        }
    }

    void CheckUnloaded() {
        for (int slot = 0; slot < host_.SlotCount(); ++slot) {
            if (host_.SlotThread(slot) != &host_.OwnThread(slot)) {
                return Fail("after the unload slot " + std::to_string(slot) +
                            " does not hold the host's own object");
            }
        }
        std::vector<scrThread*> released = host_.released;
        std::set<scrThread*> once(released.begin(), released.end());
        if (once.size() != released.size()) return Fail("a host thread was released twice");
        for (scrThread* thread : displaced_) {
            if (once.count(thread) == 0) {
                return Fail("a host thread that the plug-in displaced was not released");
            }
        }
        for (scrThread* thread : released) {
            if (LoadShared(thread->threadId) != 0) {
                return Fail("a running host thread was released");
            }
        }
        std::vector<std::string> lines = host_.DebuggerLines();
        if (lines.empty() || lines.back() != "INFO: Tessal - Shutdown\n") {
            return Fail("the last line was '" + (lines.empty() ? "" : lines.back()) +
                        "', not 'Tessal - Shutdown'");
        }
    }

    const std::filesystem::path& plugin_;
    Watchdog& watchdog_;
    std::mt19937 random_;
    host::SimHost host_;
    std::mutex mutex_;  // the frame thread notes and fails too
    std::string failure_;
    std::set<scrThread*> displaced_;
};

TEST(BridgeStressTest, ThousandsOfLivesOfFlipsKillsRebuildsAndUnloads) {
    TempDir dir;
    std::filesystem::path plugin = dir.path / "Tessal.so";
    std::filesystem::copy_file(TESSAL_PLUGIN_FILE, plugin);
    Watchdog watchdog;
    for (int round = 0; round < kRounds; ++round) {
        watchdog.Round(round);
        std::string failure = Round(round, plugin, watchdog).Play();
        ASSERT_EQ(failure, "") << "in round " << round << " (its seed)";
    }
}

}  // namespace
