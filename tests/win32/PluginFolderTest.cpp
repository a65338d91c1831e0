// The real Tessal.dll in folders a player may have (tests/win32/FolderNames.h). A library that
// lies in such a folder logs beside itself. With the game's current directory in such a folder,
// every SAVE replaces the save file and keeps the one it replaces as a copy, and LOAD builds what
// the last SAVE wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/Menu.h"
#include "editor/SaveFormat.h"
#include "tests/support/TempDir.h"
#include "tests/win32/FolderNames.h"
#include "tools/testhost/HostImage.h"
#include "tools/testhost/KorvathHost.h"

namespace {

namespace fs = std::filesystem;
using folder_names::Name;

class PluginFolderTest : public testing::TestWithParam<Name> {
protected:
    PluginFolderTest() : folders_(GetParam()), previous_(fs::current_path()) {}
    ~PluginFolderTest() override { fs::current_path(previous_); }

    // Loads the library from `folder` with the game's current directory in `game` and starts the
    // game; false when the library wrote no log beside itself.
    bool Start(const fs::path& folder, const fs::path& game) {
        fs::path plugin = folder / "Tessal.dll";
        EXPECT_TRUE(CopyFileW((testhost::ExecutableDirectory() / "Tessal.dll").c_str(),
                              folder_names::LongForm(plugin).c_str(), TRUE));
        fs::current_path(game);
        std::string error;
        EXPECT_TRUE(game_.Load(plugin, &error)) << error;
        return game_.WaitForLogLine("[INFO] Awaiting game thread creation");
    }
    // The log's lines after the unload: it went to its last line, and nothing went wrong.
    void ExpectWholeLog() {
        ASSERT_TRUE(game_.Unload());
        std::vector<std::string> lines = game_.LogLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "[INFO] Tessal - Shutdown");
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find("[WARN]"), std::string::npos) << line;
        }
    }

    size_t Created() {
        const auto& calls = game_.sim().natives.calls;
        return std::count_if(calls.begin(), calls.end(), [](const host::NativeCallRecord& call) {
            return call.name == "CREATE_OBJECT";
        });
    }
    void Click(editor::MenuRow row) {
        game_.ClickMenuRow(row);
        game_.RunFrames(1);  // a save or a load happens at the next active tick
    }

    folder_names::Folders folders_;
    TempDir plain_;  // a folder of a plain name
    testhost::KorvathHost game_;

private:
    fs::path previous_;
};

TEST_P(PluginFolderTest, LogsBesideALibraryLyingThere) {
    ASSERT_TRUE(Start(folders_.Make("plugin"), plain_.path)) << "no log beside the library";
    ASSERT_TRUE(game_.StartGame());
    ExpectWholeLog();
}

TEST_P(PluginFolderTest, SavesEveryTimeKeepsTheCopyAndLoadsTheLastSave) {
    fs::path game = folders_.Make("game");
    ASSERT_TRUE(Start(plain_.path, game));
    ASSERT_TRUE(game_.StartGame());
    game_.SwitchEditor();
    ASSERT_TRUE(game_.WaitForMenu());

    const size_t record = editor::save::kRecordBytes;
    Click(editor::kRowSpawn);
    Click(editor::kRowSave);
    std::string first = folder_names::ReadBytes(game / "ObjectSave.bin");
    ASSERT_EQ(first.size(), record);
    Click(editor::kRowSpawn);
    Click(editor::kRowSave);
    EXPECT_EQ(folder_names::ReadBytes(game / "ObjectSave.bin").size(), 2 * record)
        << "the second SAVE did not replace the file";
    EXPECT_EQ(folder_names::ReadBytes(game / "ObjectSave.bin.1"), first)
        << "the second SAVE kept no copy of the first layout";
    EXPECT_EQ(folder_names::Listing(game),
              (std::vector<std::wstring>{L"ObjectSave.bin", L"ObjectSave.bin.1",
                                         L"ObjectSave.bin.copies"}))
        << "the save, its one kept copy and the record of the copies kept";

    size_t before = Created();
    Click(editor::kRowLoad);
    EXPECT_EQ(Created() - before, 2u) << "LOAD did not build the last save's two props";
    ExpectWholeLog();
}

INSTANTIATE_TEST_SUITE_P(Folders, PluginFolderTest,
                         testing::Values(Name::Cyrillic, Name::Japanese, Name::Deep),
                         [](const testing::TestParamInfo<Name>& info) {
                             return folder_names::NameOf(info.param);
                         });

}  // namespace
