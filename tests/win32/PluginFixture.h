#pragma once
// The real plug-in library in the 32-bit test host: each test copies the library into a folder
// of its own (its log goes beside it), makes another folder the current one (the save file goes
// there) and plays the host around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/NativeThread.h"
#include "bridge/SharedCell.h"
#include "tests/support/TempDir.h"
#include "tools/testhost/HostImage.h"
#include "tools/testhost/KorvathHost.h"

// The bridge fields of a plug-in thread, read through the host thread object's layout.
struct ThreadFields {
    int32_t state = -1;
    int32_t threadId = -1;
    int32_t slotIndex = 0;
    GameTypes::scrThread* displaced = nullptr;

    static ThreadFields Of(NativeThread* thread) {
        return {LoadShared(thread->state), LoadShared(thread->threadId), thread->slotIndex,
                thread->displacedThread};
    }
};

class PluginTest : public testing::Test {
protected:
    PluginTest()
        : pluginDir(dir.path / "plugin"),
          gameDir(dir.path / "game"),
          previousDirectory_(std::filesystem::current_path()) {
        std::filesystem::create_directories(pluginDir);
        std::filesystem::create_directories(gameDir);
        std::filesystem::copy_file(testhost::ExecutableDirectory() / "Tessal.dll",
                                   pluginDir / "Tessal.dll");
        std::filesystem::current_path(gameDir);
    }
    ~PluginTest() override {
        game_.reset();  // unloads a library a failed test left loaded
        std::filesystem::current_path(previousDirectory_);
    }

    void SetUp() override {
        // Without it the host would write its cells over whatever lies at the fixed addresses.
        ASSERT_EQ(testhost::CheckImageCoversFixedAddresses(), "");
        game_.emplace();
        game().sim().echoDebugOutput = false;
    }

    testhost::KorvathHost& game() { return *game_; }
    host::SimHost& sim() { return game_->sim(); }

    void Load() {
        std::string error;
        ASSERT_TRUE(game().Load(pluginDir / "Tessal.dll", &error)) << error;
        ASSERT_TRUE(game().WaitForLogLine("[INFO] Awaiting game thread creation"));
    }
    void Unload() { ASSERT_TRUE(game().Unload()) << "the library stayed in the process"; }

    // Starts the game and returns the editor thread that the plug-in inserted.
    NativeThread* StartGame() {
        EXPECT_TRUE(game().StartGame()) << "the plug-in's thread was never inserted";
        int slot = game().PluginSlot();
        return slot < 0 ? nullptr : game().PluginThreadIn(slot);
    }

    // The thread's fields at the moment the shutdown logs its last line, while the library is
    // still mapped; after the unload its memory is gone.
    void RecordAtShutdown(NativeThread* thread) {
        sim().debugListener = [this, thread](const char* text) {
            if (std::string(text) == "INFO: Tessal - Shutdown\n")
                atShutdown = ThreadFields::Of(thread);
        };
    }

    // The log file's lines after its two header lines, with the header and the line ends checked.
    std::vector<std::string> LogBody() {
        std::string raw = game().ReadLog();
        for (size_t at = raw.find('\n'); at != std::string::npos; at = raw.find('\n', at + 1)) {
            EXPECT_TRUE(at > 0 && raw[at - 1] == '\r') << "a line feed without a carriage return";
        }
        EXPECT_EQ(raw.find("\r\r"), std::string::npos);
        EXPECT_TRUE(raw.empty() || raw.back() == '\n') << "the last line is cut";
        std::vector<std::string> lines = game().LogLines();
        if (lines.size() < 2) {
            ADD_FAILURE() << "the log has no header";
            return {};
        }
        EXPECT_EQ(lines[0].rfind("Log start: ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[0].size(), std::string("Log start: ").size() + 24) << lines[0];
        EXPECT_EQ(lines[1], std::string(47, '-'));
        return {lines.begin() + 2, lines.end()};
    }

    static std::string BaseLine() {
        char line[64];
        std::snprintf(line, sizeof line, "[INFO] Process base address: 0x%x",
                      testhost::ImageBase());
        return line;
    }

    static std::vector<std::string> StartLines() {
        return {
            "[INFO] Korvath Tessal 0.3.0- Unsanctioned - Initialized",
            BaseLine(),
            "[INFO] Using game version 1.0.1",
            "[INFO] Awaiting game thread creation",
        };
    }

    static std::vector<std::string> Concat(std::vector<std::string> a,
                                           const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    size_t NativeCalls(const std::string& name) {
        size_t count = 0;
        for (const host::NativeCallRecord& call : game_->sim().natives.calls) {
            count += call.name == name;
        }
        return count;
    }

    TempDir dir;
    std::filesystem::path pluginDir;  // the library and its log
    std::filesystem::path gameDir;    // the current directory
    ThreadFields atShutdown;

private:
    std::filesystem::path previousDirectory_;
    std::optional<testhost::KorvathHost> game_;
};
