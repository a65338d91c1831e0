// The platform's file operations and its whole-or-nothing replacement of a file's contents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "platform/Files.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#ifndef _WIN32
#include "tests/support/Fifo.h"
#endif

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

TEST_F(FilesTest, OnlyRegularFilesOpenForReadingAndHaveASize) {
    std::ofstream(dir.path / "file", std::ios::binary) << "12345";
    fs::create_directory(dir.path / "folder");
    platform::FileSystem& files = platform::Files();

    EXPECT_EQ(files.OpenForReading(At("folder").c_str()), nullptr);
    EXPECT_EQ(files.OpenForReading(At("missing").c_str()), nullptr);
    EXPECT_TRUE(files.Exists(At("folder").c_str()));
    EXPECT_FALSE(files.Exists(At("missing").c_str()));

    platform::FileSystem::Handle file = files.OpenForReading(At("file").c_str());
    ASSERT_NE(file, nullptr);
    uint64_t size = 0;
    EXPECT_TRUE(files.Size(file, size));
    EXPECT_EQ(size, 5u);
    char bytes[8] = {};
    EXPECT_EQ(files.Read(file, bytes, sizeof bytes), 5u);
    EXPECT_EQ(std::string(bytes), "12345");
    EXPECT_TRUE(files.Close(file));
}

// A folder's entries that begin with a prefix, each described as itself: a regular file with its
// size, anything else as no file.
TEST_F(FilesTest, AFolderListsTheEntriesThatBeginWithAPrefix) {
    std::ofstream(dir.path / "save", std::ios::binary) << "12345";
    std::ofstream(dir.path / "save.1", std::ios::binary);
    fs::create_directory(dir.path / "save.2");
    std::ofstream(dir.path / "other", std::ios::binary) << "x";
    struct Entries final : platform::EntryVisitor {
        void Visit(const platform::FolderEntry& entry) override {
            seen[entry.name] = entry.regularFile ? static_cast<int>(entry.size) : -1;
        }
        std::map<std::string, int> seen;  // -1: no regular file
    } listed;
    platform::FileSystem& files = platform::Files();
    EXPECT_TRUE(files.ListFolder(dir.path.string().c_str(), "save", listed));
    EXPECT_EQ(listed.seen,
              (std::map<std::string, int>{{"save", 5}, {"save.1", 0}, {"save.2", -1}}));
    EXPECT_FALSE(files.ListFolder(At("missing").c_str(), "", listed));
}

// A read-only file is neither replaced nor removed, in both builds, as Windows has it.
TEST_F(FilesTest, AReadOnlyFileIsNeitherReplacedNorRemoved) {
    platform::FileSystem& files = platform::Files();
    std::ofstream(dir.path / "kept", std::ios::binary) << "kept";
    std::ofstream(dir.path / "new", std::ios::binary) << "new";
    fs::permissions(dir.path / "kept",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(files.Replace(At("new").c_str(), At("kept").c_str()));
    EXPECT_FALSE(files.ReplaceKeeping(At("new").c_str(), At("kept").c_str(), At("aside").c_str()));
    EXPECT_FALSE(files.Remove(At("kept").c_str()));
    EXPECT_EQ(ReadBytes(dir.path / "kept"), "kept");
    EXPECT_EQ(Entries(dir.path), (std::set<std::string>{"kept", "new"}));
    fs::permissions(dir.path / "kept", fs::perms::owner_write, fs::perm_options::add);
}

// The old file stays whole under the name asked for, never over anything there.
TEST_F(FilesTest, AReplaceCanKeepTheOldFile) {
    platform::FileSystem& files = platform::Files();
    std::ofstream(dir.path / "save", std::ios::binary) << "old";
    std::ofstream(dir.path / "new", std::ios::binary) << "new";
    std::ofstream(dir.path / "taken", std::ios::binary) << "taken";
    EXPECT_FALSE(files.ReplaceKeeping(At("new").c_str(), At("save").c_str(), At("taken").c_str()));
    EXPECT_EQ(ReadBytes(dir.path / "save"), "old");
    EXPECT_EQ(ReadBytes(dir.path / "taken"), "taken");
    EXPECT_TRUE(files.ReplaceKeeping(At("new").c_str(), At("save").c_str(), At("kept").c_str()));
    EXPECT_EQ(ReadBytes(dir.path / "save"), "new");
    EXPECT_EQ(ReadBytes(dir.path / "kept"), "old");
    EXPECT_EQ(Entries(dir.path), (std::set<std::string>{"save", "kept", "taken"}));
}

TEST_F(FilesTest, CreatingNewRefusesAnythingAlreadyThere) {
    std::ofstream(dir.path / "taken", std::ios::binary) << "x";
    platform::FileSystem& files = platform::Files();
    EXPECT_EQ(files.CreateNew(At("taken").c_str(), nullptr), nullptr);
    EXPECT_EQ(ReadBytes(dir.path / "taken"), "x");
}

// The log opens as a C runtime's text stream would: cut to nothing, shared with whoever opens it
// too (another game process loading the library from the same folder), every write landing
// whole at the end, and every line feed written as the platform's line end.
TEST_F(FilesTest, TheLogIsATextFileOthersMayOpenToo) {
    platform::FileSystem& files = platform::Files();
    std::string path = At("plugin.log");
    std::ofstream(path, std::ios::binary) << "an earlier log";
    platform::FileSystem::Handle first = files.CreateForAppending(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(files.Write(first, "one\n", 4));
    platform::FileSystem::Handle second = files.CreateForAppending(path.c_str());
    ASSERT_NE(second, nullptr) << "a second process gets no log";
    EXPECT_TRUE(files.Write(second, "two\nlines\n", 10));
    EXPECT_TRUE(files.Write(first, "three\n", 6));
    std::string end = platform::kTextLineEnd;
    EXPECT_EQ(ReadBytes(path), "two" + end + "lines" + end + "three" + end);
    EXPECT_TRUE(files.Close(first));
    EXPECT_TRUE(files.Close(second));
}

// A file opened where it stands is told by its identity: one file under two names is one, a copy
// of it is another. Only that very file is removed through the handle: not what took its name
// meanwhile, not a read-only one.
TEST_F(FilesTest, AFileOpenedHereIsTheOneRemoved) {
    platform::FileSystem& files = platform::Files();
    std::ofstream(dir.path / "kept", std::ios::binary) << "kept";
    std::ofstream(dir.path / "copy", std::ios::binary) << "kept";
    fs::create_hard_link(dir.path / "kept", dir.path / "second name");
    fs::create_directory(dir.path / "folder");
    EXPECT_EQ(files.OpenHere(At("folder").c_str()), nullptr);
    EXPECT_EQ(files.OpenHere(At("missing").c_str()), nullptr);
    auto identity = [&](const char* name) {
        platform::FileIdentity found;
        platform::FileSystem::Handle file = files.OpenHere(At(name).c_str());
        EXPECT_NE(file, nullptr) << name;
        if (!file) return found;
        EXPECT_TRUE(files.Identify(file, found));
        files.Close(file);
        return found;
    };
    EXPECT_EQ(identity("kept"), identity("second name"));
    EXPECT_FALSE(identity("kept") == identity("copy"));

#ifndef _WIN32
    // The name now holds another file, which stays. (Windows removes the file opened, wherever
    // it went; Wine removes by the name it was opened as.)
    platform::FileSystem::Handle moving = files.OpenHere(At("copy").c_str());
    ASSERT_NE(moving, nullptr);
    fs::rename(dir.path / "copy", dir.path / "moved");
    std::ofstream(dir.path / "copy", std::ios::binary) << "another";
    EXPECT_FALSE(files.RemoveOpened(moving, At("copy").c_str()));
    EXPECT_EQ(ReadBytes(dir.path / "copy"), "another");
    EXPECT_EQ(ReadBytes(dir.path / "moved"), "kept");
    fs::remove(dir.path / "moved");
#endif

    platform::FileSystem::Handle opened = nullptr;
    fs::permissions(dir.path / "kept",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    opened = files.OpenHere(At("kept").c_str());
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(files.RemoveOpened(opened, At("kept").c_str()));
    EXPECT_EQ(ReadBytes(dir.path / "kept"), "kept");
    fs::permissions(dir.path / "kept", fs::perms::owner_write, fs::perm_options::add);

    opened = files.OpenHere(At("second name").c_str());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(files.RemoveOpened(opened, At("second name").c_str()));
    EXPECT_EQ(Entries(dir.path), (std::set<std::string>{"kept", "copy", "folder"}));
}

#ifndef _WIN32
// A link is never opened where it stands, whatever it leads to.
TEST_F(FilesTest, ALinkIsNeverOpenedHere) {
    std::ofstream(dir.path / "target", std::ios::binary) << "target";
    fs::create_symlink("target", dir.path / "link");
    EXPECT_EQ(platform::Files().OpenHere(At("link").c_str()), nullptr);
    EXPECT_EQ(ReadBytes(dir.path / "target"), "target");
}

// A FIFO opened the plain way waits for its other end, and a device is no file to save into or
// log into: every open refuses both at once.
struct OpenCase {
    const char* name;
    platform::FileSystem::Handle (*open)(platform::FileSystem& files, const char* path);
};

class OpenTest : public FilesTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, RefusesAFifoAndADeviceWithoutWaiting) {
    std::string fifo = At("fifo");
    ASSERT_TRUE(MakeFifo(fifo));
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        FifoRescue rescue(fifo);
        platform::FileSystem::Handle file = GetParam().open(platform::Files(), path.c_str());
        EXPECT_FALSE(rescue.Needed()) << "the open waited for the FIFO's other end";
        EXPECT_EQ(file, nullptr);
        if (file) platform::Files().Close(file);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(
    Opens, OpenTest,
    testing::Values(
        OpenCase{"ForReading", [](platform::FileSystem& files,
                                  const char* path) { return files.OpenForReading(path); }},
        OpenCase{"TheLog", [](platform::FileSystem& files,
                              const char* path) { return files.CreateForAppending(path); }},
        OpenCase{"Here", [](platform::FileSystem& files,
                            const char* path) { return files.OpenHere(path); }}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });
#endif

}  // namespace
