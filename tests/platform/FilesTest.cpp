// The platform's file operations and its whole-or-nothing replacement of a file's contents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/Files.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::Test {
protected:
    std::string At(const char* name) const { return (dir.path / name).string(); }
    TempDir dir;
};

TEST_F(FilesTest, ReplacingContentsLeavesOnlyTheNewFile) {
    std::ofstream(dir.path / "save.bin", std::ios::binary) << "old contents";
    std::string bytes("new\0bytes", 9);
    ASSERT_TRUE(platform::ReplaceFileContents(At("save.bin").c_str(), bytes.data(), bytes.size()));
    EXPECT_EQ(ReadBytes(dir.path / "save.bin"), bytes);
    EXPECT_EQ(Entries(dir.path), std::set<std::string>{"save.bin"});

    ASSERT_TRUE(platform::ReplaceFileContents(At("fresh.bin").c_str(), "", 0));
    EXPECT_TRUE(fs::is_regular_file(dir.path / "fresh.bin"));
    EXPECT_EQ(fs::file_size(dir.path / "fresh.bin"), 0u);
}

TEST_F(FilesTest, AFailedReplacementLeavesWhatWasThereAndNothingElse) {
    // A folder where the file should go cannot be replaced by a file.
    fs::create_directory(dir.path / "save.bin");
    std::ofstream(dir.path / "save.bin" / "inside", std::ios::binary) << "kept";
    // Someone else's temporary file: never taken or removed.
    std::ofstream(dir.path / "save.bin.tmp", std::ios::binary) << "theirs";

    EXPECT_FALSE(platform::ReplaceFileContents(At("save.bin").c_str(), "new", 3));
    EXPECT_TRUE(fs::is_directory(dir.path / "save.bin"));
    EXPECT_EQ(ReadBytes(dir.path / "save.bin" / "inside"), "kept");
    EXPECT_EQ(ReadBytes(dir.path / "save.bin.tmp"), "theirs");
    EXPECT_EQ(Entries(dir.path), (std::set<std::string>{"save.bin", "save.bin.tmp"}));
}

TEST_F(FilesTest, OnlyRegularFilesHaveASizeAndOpenForReading) {
    std::ofstream(dir.path / "file", std::ios::binary) << "12345";
    fs::create_directory(dir.path / "folder");
    platform::FileSystem& files = platform::Files();

    uint64_t size = 0;
    EXPECT_TRUE(files.RegularFileSize(At("file").c_str(), size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(files.RegularFileSize(At("folder").c_str(), size));
    EXPECT_FALSE(files.RegularFileSize(At("missing").c_str(), size));
    EXPECT_EQ(files.OpenForReading(At("folder").c_str()), nullptr);
    EXPECT_EQ(files.OpenForReading(At("missing").c_str()), nullptr);

    platform::FileSystem::Handle file = files.OpenForReading(At("file").c_str());
    ASSERT_NE(file, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(files.Read(file, bytes, sizeof bytes), 5u);
    EXPECT_EQ(std::string(bytes), "12345");
    EXPECT_TRUE(files.Close(file));
}

TEST_F(FilesTest, CreatingNewRefusesAnythingAlreadyThere) {
    std::ofstream(dir.path / "taken", std::ios::binary) << "x";
    platform::FileSystem& files = platform::Files();
    EXPECT_EQ(files.CreateNew(At("taken").c_str()), nullptr);
    EXPECT_EQ(ReadBytes(dir.path / "taken"), "x");
}

}  // namespace
