#pragma once
// The plug-in's life in a host process, the same scenarios for both builds: natively Tessal.so in
// a simulated host, in the win32 build Tessal.dll under Wine in the test host, which lies at
// build 1.0.1's fixed addresses in this executable's image. The host process is the sandbox's
// (tools/sandbox/PluginHost.h), and so is the player that drives the game, step by step as a
// play script says. Each executable of the suite plays it at one host base (TESSAL_HOST_BASE):
// the game's own, or another one, where every address moves by the delta.
//
// Each test copies the plug-in into a folder of its own (its log goes beside it) and makes
// another folder the current one (the save file goes there).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/NativeThread.h"
#include "bridge/SharedCell.h"
#include "host/WaitUntil.h"
#include "platform/Files.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/PlayRecord.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/PluginHost.h"

namespace life_test {

// How long a test waits for what the watcher does (host::WaitUntil): only a hang reaches it.
inline constexpr std::chrono::seconds kWatcherLimit{30};

// The lines of `first`, then those of each of `more`, in order.
template <typename... More>
std::vector<std::string> Concat(std::vector<std::string> first, const More&... more) {
    (first.insert(first.end(), more.begin(), more.end()), ...);
    return first;
}

// The bridge's fields of a plug-in thread, read through the host thread object's layout.
struct ThreadFields {
    int32_t state = -1;
    int32_t threadId = -1;
    int32_t slotIndex = 0;
    GameTypes::scrThread* displaced = nullptr;

    static ThreadFields Of(const NativeThread* thread) {
        return {LoadShared(thread->state), LoadShared(thread->threadId),
                LoadShared(thread->slotIndex), LoadShared(thread->displacedThread)};
    }
};

// What of the host a plug-in could write: every fixed cell, the table's slots, and the host's own
// thread objects.
struct HostView {
    std::vector<std::vector<uint8_t>> cells;
    std::vector<GameTypes::scrThread*> slots;
    std::vector<int32_t> ownIds, ownStates;
    std::vector<uint32_t> ownHashes;
    bool operator==(const HostView&) const = default;

    static HostView Of(host::SimHost& sim) { return Of(sim, true); }
    // All of it but the state, which the host itself changes.
    static HostView OfAllButTheState(host::SimHost& sim) { return Of(sim, false); }

private:
    static HostView Of(host::SimHost& sim, bool withState) {
        HostView view;
        for (const host101::FixedAddress& fixed : host101::kAll) {
            if (fixed.isRoutine || (!withState && fixed.address == host101::kState.address)) {
                continue;
            }
            const auto* bytes = &sim.Cell<uint8_t>(fixed);
            view.cells.emplace_back(bytes, bytes + fixed.width);
        }
        for (int slot = 0; slot < sim.SlotCount(); ++slot) {
            view.slots.push_back(sim.SlotThread(slot));
            host::HostThread& own = sim.OwnThread(slot);
            view.ownIds.push_back(own.threadId);
            view.ownStates.push_back(own.state);
            view.ownHashes.push_back(own.scriptHash);
        }
        return view;
    }
};

class LifeTest : public testing::Test {
protected:
    LifeTest()
        : pluginDir(dir.path / "plugin"),
          gameDir(dir.path / "game"),
          previousDirectory_(std::filesystem::current_path()) {
        std::filesystem::create_directories(pluginDir);
        std::filesystem::create_directories(gameDir);
        // The plug-in of this build lies beside the test executable.
        std::filesystem::copy_file(sandbox::ExecutableDirectory() / sandbox::PluginFileName(),
                                   PluginFile());
        std::filesystem::current_path(gameDir);
    }
    ~LifeTest() override {
        player_.reset();
        record_.reset();
        // A test that stopped early may have left a listener on its own locals, gone by now; the
        // unload below logs, in both builds through this host's DebugOutput.
        if (host_) sim().debugListener = nullptr;
        host_.reset();  // unloads a library a failed test left loaded
        std::filesystem::current_path(previousDirectory_);
    }

    void SetUp() override {
        host::HostOptions options;
        options.moduleBase = TESSAL_HOST_BASE;
        std::string why;
        host_ = sandbox::MakePluginHost(options, why);
        ASSERT_TRUE(host_) << why;
        sim().echoDebugOutput = false;
    }

    host::SimHost& sim() { return host_->sim(); }
    // Protects the page of the host module that holds `fixed` so (host::HostPages bits); the
    // code, every routine's page.
    void SetPage(const host101::FixedAddress& fixed, uint8_t access) {
        host_->SetPageAccess(fixed, access);
    }
    void SetCode(uint8_t access) {
        for (const host101::FixedAddress& fixed : host101::kAll) {
            if (fixed.isRoutine) SetPage(fixed, access);
        }
    }
    std::filesystem::path PluginFile() const { return pluginDir / sandbox::PluginFileName(); }
    std::filesystem::path LogFile() const { return pluginDir / "Tessal.log"; }

    // Loads the plug-in and waits for its watcher's last line before it polls.
    void Load() {
        LoadOnly();
        ASSERT_TRUE(WaitForLine("Awaiting game thread creation"));
    }
    void LoadOnly() {
        std::optional<std::string> failure = host_->Load(PluginFile());
        ASSERT_FALSE(failure) << *failure;
        // A fresh library's watcher remembers the state 0: a fresh player, too.
        record_.emplace(sim(), gameDir / "ObjectSave.bin");
        player_.emplace(*host_, *record_,
                        sandbox::PlayFiles{LogFile(), gameDir / "ObjectSave.bin"});
    }
    void Unload() {
        std::optional<std::string> failure = host_->Unload();
        ASSERT_FALSE(failure) << *failure;
    }
    // Unloads and prints how long that took, for a reader; nothing asserts it.
    void TimedUnload(const char* what) {
        auto start = std::chrono::steady_clock::now();
        Unload();
        std::printf(
            "unload %s took %.1f ms\n", what,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }

    // Plays the steps of a play script (tools/sandbox/PlayScript.h) against the loaded plug-in.
    void Play(std::string_view script) {
        sandbox::PlayScript parsed = sandbox::ParsePlayScript(script);
        ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
        std::optional<sandbox::ScriptError> failure = player_->Play(parsed.steps);
        ASSERT_FALSE(failure) << "line " << failure->line << ": " << failure->message;
    }
    // The host starts a game: a few frames at the state 0, the state 1 while it creates its
    // script threads (the plug-in's is inserted then), a frame, and the state 2 of a running
    // game. Returns the editor thread, in its slot.
    NativeThread* StartGame() {
        Play("frames 3\nstate 1\nframe\nstate 2\n");
        int slot = sim().ForeignSlot();
        return slot < 0 ? nullptr : PluginThreadIn(slot);
    }

    NativeThread* PluginThreadIn(int slot) {
        return static_cast<NativeThread*>(sim().ForeignThreadIn(slot));
    }

    // A debugger line "LEVEL: message" came, from any thread.
    bool WaitForLine(const std::string& message, const std::string& level = "INFO") {
        return host::WaitUntil(
            [&] {
                std::vector<std::string> lines = sim().DebuggerLines();
                return std::find(lines.begin(), lines.end(), level + ": " + message + "\n") !=
                       lines.end();
            },
            kWatcherLimit);
    }

    // The thread's fields at the moment the shutdown logs its last line, while the library is
    // still mapped; after the unload its memory is gone.
    void RecordAtShutdown(const NativeThread* thread) {
        sim().debugListener = [this, thread](const char* text) {
            if (std::string(text) == "INFO: Tessal - Shutdown\n") {
                atShutdown = ThreadFields::Of(thread);
            }
        };
    }

    // The log file's lines after its two header lines, with the header and the platform's line
    // ends checked.
    std::vector<std::string> LogBody() {
        if (!std::filesystem::is_regular_file(LogFile())) {
            ADD_FAILURE() << "no log beside the library";
            return {};
        }
        const std::string raw = ReadBytes(LogFile());
        const std::string end = platform::kTextLineEnd;
        std::vector<std::string> lines;
        size_t at = 0;
        for (size_t found; (found = raw.find(end, at)) != std::string::npos;
             at = found + end.size()) {
            lines.push_back(raw.substr(at, found - at));
        }
        EXPECT_EQ(at, raw.size())
            << "the last line is cut or a line does not end the platform's way";
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos)
                << "a stray line end: " << line;
        }
        if (lines.size() < 2) {
            ADD_FAILURE() << "the log has no header";
            return {};
        }
        EXPECT_EQ(lines[0].rfind("Log start: ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[0].size(), std::string("Log start: ").size() + 24) << lines[0];
        EXPECT_EQ(lines[1], std::string(47, '-'));
        return {lines.begin() + 2, lines.end()};
    }

    // The load's line and the watcher's first.
    std::vector<std::string> BaseLines() {
        char base[64];
        std::snprintf(base, sizeof base, "[INFO] Process base address: 0x%x", sim().moduleBase());
        return {"[INFO] Korvath Tessal 0.3.0- Unsanctioned - Initialized", base};
    }
    // Those of a game that is whole when the watcher starts, up to its polls.
    std::vector<std::string> StartLines() {
        return Concat(BaseLines(),
                      std::vector<std::string>{"[INFO] Using game version 1.0.1",
                                               "[INFO] Awaiting game thread creation"});
    }
    // The message of the watcher's refusal when the host lacks `fixed` where build 1.0.1 has it.
    std::string Refusal(const host101::FixedAddress& fixed) {
        char message[160];
        std::snprintf(
            message, sizeof message,
            "The game is not version 1.0.1 (no %s at 0x%x): nothing is attached", fixed.name,
            static_cast<unsigned>(fixed.address + sim().moduleBase() - host101::kPreferredBase));
        return message;
    }

    size_t NativeCalls(const std::string& name) {
        const auto& calls = sim().natives.calls;
        return std::count_if(calls.begin(), calls.end(),
                             [&](const host::NativeCallRecord& call) { return call.name == name; });
    }

    TempDir dir;
    std::filesystem::path pluginDir;  // the library and its log
    std::filesystem::path gameDir;    // the current directory
    ThreadFields atShutdown;

private:
    std::filesystem::path previousDirectory_;
    std::unique_ptr<sandbox::PluginHost> host_;
    std::optional<sandbox::PlayRecord> record_;
    std::optional<sandbox::Player> player_;
};

}  // namespace life_test
