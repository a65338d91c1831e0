// Where the tool's outputs go: a regular file is replaced whole or stays as it was, whichever
// file operation fails; a device or a pipe is written as it is and stays a device or a pipe; a
// link is written through and stays a link; an output that cannot be written whole fails the run.
#include <algorithm>
#include <atomic>
#include <thread>

#include "editor/SaveFormat.h"
#include "tests/layout/LayoutTest.h"
#include "tests/support/FaultyFiles.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace layout_test {
namespace {

// `count` records, the first 100 of them taken by LOAD, and a tail of 5 bytes.
std::string LongSave(int count) {
    std::vector<Words> records;
    for (int i = 0; i < count; ++i) {
        records.push_back(Record(i % 13, i, static_cast<float>(i), 0.5f, 1.0f));
    }
    return SaveOf(records) + "tail.";
}

// Every command that writes a file, with what it writes.
struct Writer {
    const char* name;
    std::vector<std::string> args;  // the output comes last
};

std::vector<Writer> Writers() {
    std::vector<Writer> writers = {
        {"ToJson", {"to-json", "in.bin", "-o"}},
        {"FromJson", {"from-json", "in.json", "-o"}},
        {"Merge", {"merge", "in.bin", "in.bin", "-o"}},
        {"Move", {"move", "in.bin", "--turn", "90", "-o"}},
    };
#if !defined(_WIN32)
    writers.push_back({"Map", {"map", "in.bin", "-o"}});
    writers.push_back({"Render", {"render", "in.bin", "-o"}});
#endif
    return writers;
}

std::vector<std::string> WritingTo(const Writer& writer, const std::string& output) {
    std::vector<std::string> args = writer.args;
    args.push_back(output);
    return args;
}

void MakeInputs() {
    WriteFile("in.bin", SmallSave());
    WriteFile("in.json", kSmallJson);
}

class WriterTest : public testing::TestWithParam<Writer> {
protected:
    InFolder folder_;
};

// Each file operation of a run fails in turn: the run then fails and the file it would have
// replaced keeps its bytes, or the run succeeds with the whole output; no temporary file stays.
TEST_P(WriterTest, LeavesTheOldFileOrWritesTheWholeNewOne) {
    MakeInputs();
    ASSERT_EQ(RunLayout(WritingTo(GetParam(), "out")).status, 0);
    const std::string expected = ReadFile("out");
    int operations = 0;
    {
        FaultyFiles files;
        WriteFile("out", "old");
        RunLayout(WritingTo(GetParam(), "out"));
        operations = static_cast<int>(files.operations.size());
    }
    for (int failing = 1; failing <= operations; ++failing) {
        for (const std::string& name : Listing(".")) fs::remove(name);
        MakeInputs();
        WriteFile("out", "old");
        std::vector<std::string> before = Listing(".");
        FaultyFiles files;
        files.FailOperation(failing);
        Outcome run = RunLayout(WritingTo(GetParam(), "out"));
        std::string failed = files.operations.at(failing - 1);
        SCOPED_TRACE(failed + ", operation " + std::to_string(failing));
        EXPECT_EQ(files.openFiles, 0);
        if (run.status == 0) {
            EXPECT_EQ(ReadFile("out"), expected);
            if (Listing(".") == before) {
                // Of an input, after the output is in place; or a save that kept no copy.
                EXPECT_TRUE(failed == "Close" || run.out.find("kept no copy") != std::string::npos)
                    << run.out;
            } else {
                // A save keeps the file it replaced (editor/SaveCopies.h).
                std::vector<std::string> kept = before;
                kept.insert(kept.end(), {"out.1", "out.copies"});
                std::sort(kept.begin(), kept.end());
                EXPECT_EQ(Listing("."), kept);
                EXPECT_EQ(ReadFile("out.1"), "old");
            }
            continue;
        }
        EXPECT_EQ(Listing("."), before);
        EXPECT_EQ(ReadFile("out"), "old");
        EXPECT_EQ(ReadFile("in.bin"), SmallSave());
        bool writing = failed == "Write" || failed == "FlushToDisk" || failed == "Replace" ||
                       failed == "Close";
        EXPECT_EQ(run.status, writing ? 1 : 2) << run.err;
        EXPECT_NE(run.err.find(writing ? "cannot write out whole" : "cannot"), std::string::npos)
            << run.err;
    }
}

// `move` writes its own save by default: on any failure it keeps its records.
TEST(MoveInPlaceTest, KeepsTheSaveWheneverAFileOperationFails) {
    InFolder folder;
    for (int failing = 1;; ++failing) {
        for (const std::string& name : Listing(".")) fs::remove(name);
        WriteFile("in.bin", SmallSave());
        FaultyFiles files;
        files.FailOperation(failing);
        Outcome run = RunLayout({"move", "in.bin", "--by", "1", "0", "0"});
        if (static_cast<int>(files.operations.size()) < failing) break;  // none failed
        SCOPED_TRACE(files.operations.at(failing - 1));
        if (run.status != 0) {
            EXPECT_EQ(Listing("."), std::vector<std::string>{"in.bin"});
            EXPECT_EQ(ReadFile("in.bin"), SmallSave());
        } else if (Listing(".").size() > 1) {
            // The save it replaced is kept, as SAVE keeps it.
            EXPECT_EQ(Listing("."),
                      (std::vector<std::string>{"in.bin", "in.bin.1", "in.bin.copies"}));
            EXPECT_EQ(ReadFile("in.bin.1"), SmallSave());
        }
    }
    EXPECT_EQ(ReadFile("in.bin"), SaveOf({Record(2, 7, 2, 2, 3), Record(5, 7, 5, 5, 6)}));
}

#if !defined(_WIN32)

// A device of the machine's own kind in the test's folder, so that a tool that replaced it would
// replace only this one: null (1, 3) or full (1, 7). Where no device can be made, the system's
// own serves, but only for a process that could not replace it.
std::string Device(const char* name, unsigned minor) {
    if (mknod(name, S_IFCHR | 0666, makedev(1, minor)) == 0) return name;
    if (geteuid() != 0) return std::string("/dev/") + name;
    return "";
}

bool IsDevice(const std::string& path, unsigned minor) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
           status.st_rdev == makedev(1, minor);
}

TEST_P(WriterTest, WritesADeviceAsItStands) {
    MakeInputs();
    std::string device = Device("null", 3);
    if (device.empty()) GTEST_SKIP() << "no device can be made here";
    std::vector<std::string> before = Listing(".");
    Outcome run = RunLayout(WritingTo(GetParam(), device));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsDevice(device, 3));
    EXPECT_EQ(run.out, "");  // a device may be standard output under another name
    EXPECT_EQ(Listing("."), before);
    EXPECT_EQ(ReadFile("in.bin"), SmallSave());
}

TEST_P(WriterTest, FailsWhenADeviceTakesNotAll) {
    MakeInputs();
    std::string device = Device("full", 7);
    if (device.empty()) GTEST_SKIP() << "no device can be made here";
    Outcome run = RunLayout(WritingTo(GetParam(), device));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + device + " whole"), std::string::npos) << run.err;
    EXPECT_TRUE(IsDevice(device, 7));
}

// The output through a link lands in the file the link names; the link stays a link.
TEST_P(WriterTest, WritesThroughALink) {
    MakeInputs();
    ASSERT_EQ(RunLayout(WritingTo(GetParam(), "plain")).status, 0);
    WriteFile("target", "old");
    fs::create_symlink("target", "link");
    fs::create_symlink("link", "chain");
    fs::create_directory("folder");
    fs::create_symlink("../nothing-yet", "folder/dangling");
    for (const char* output : {"link", "chain", "folder/dangling"}) {
        SCOPED_TRACE(output);
        Outcome run = RunLayout(WritingTo(GetParam(), output));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(output));
    }
    EXPECT_EQ(ReadFile("target"), ReadFile("plain"));
    EXPECT_EQ(ReadFile("nothing-yet"), ReadFile("plain"));
    EXPECT_EQ(fs::read_symlink("link"), "target");
}

// A pipe is written as it stands, and takes more than its buffer holds while it is read.
TEST(OutputKindTest, APipeIsWrittenAsItStands) {
    InFolder folder;
    WriteFile("in.bin", LongSave(5000));
    ASSERT_EQ(RunLayout({"to-json", "in.bin", "-o", "plain.json"}).status, 0);
    ASSERT_GT(fs::file_size("plain.json"), 65536u);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    // Opened first and without waiting, so that the tool's opening does not wait either.
    int reading = open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reading, 0);
    std::atomic<bool> done = false;
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (bool last = false;;) {
            ssize_t got = read(reading, buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, static_cast<size_t>(got));
            } else if (last) {
                break;
            } else {
                last = done;  // one more round after the tool is done: what it left in the pipe
                if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    Outcome run = RunLayout({"to-json", "in.bin", "-o", "pipe"});
    done = true;
    reader.join();
    close(reading);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_fifo("pipe"));
    EXPECT_EQ(received, ReadFile("plain.json"));
}

TEST(OutputKindTest, WhatIsNoFileDeviceOrPipeIsRefused) {
    InFolder folder;
    MakeInputs();
    fs::create_directory("folder");
    fs::create_symlink("loop2", "loop1");
    fs::create_symlink("loop1", "loop2");
    for (const char* output : {"folder", "loop1", ""}) {
        SCOPED_TRACE(output);
        std::vector<std::string> before = Listing(".");
        Outcome run = RunLayout({"to-json", "in.bin", "-o", output});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(std::string("cannot write ") + output), std::string::npos)
            << run.err;
        EXPECT_EQ(Listing("."), before);
    }
}

#endif

// "-" is standard output, for every command that writes.
TEST_P(WriterTest, WritesStandardOutputForADash) {
    MakeInputs();
    ASSERT_EQ(RunLayout(WritingTo(GetParam(), "plain")).status, 0);
    Outcome run = RunLayout(WritingTo(GetParam(), "-"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadFile("plain"));
    EXPECT_EQ(Listing("."), (std::vector<std::string>{"in.bin", "in.json", "plain"}));
}

INSTANTIATE_TEST_SUITE_P(Commands, WriterTest, testing::ValuesIn(Writers()), CaseName<Writer>);

// A stream that takes nothing, as a full disk or a closed pipe behind standard output.
class Refusing : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(OutputKindTest, StandardOutputThatTakesNotAllFailsTheRun) {
    InFolder folder;
    WriteFile("in.bin", SmallSave());
    Refusing refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    for (std::vector<const char*> args :
         {std::vector<const char*>{"layout", "show", "in.bin"}, {"layout", "to-json", "in.bin"}}) {
        SCOPED_TRACE(args[1]);
        out.clear();
        err.str("");
        EXPECT_EQ(layout::Main(static_cast<int>(args.size()), args.data(), out, err), 1);
        EXPECT_NE(err.str().find("whole"), std::string::npos) << err.str();
    }
}

// A save is read a piece at a time, and only as far as the command needs: a save of any size
// costs the tool no more than a piece and what it prints.
class LongSaveTest : public testing::Test {
protected:
    static constexpr int kRecords = 120000;  // about 4.1 MiB
    void SetUp() override { WriteFile("in.bin", LongSave(kRecords)); }
    static constexpr size_t kPiece = 1 << 20;
    InFolder folder_;
};

TEST_F(LongSaveTest, CheckReadsAPieceAtATimeAndNamesThoseLeftInOneLine) {
    FaultyFiles files;
    Outcome run = RunLayout({"check", "in.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(files.bytesRead, fs::file_size("in.bin"));
    size_t reads = std::count(files.operations.begin(), files.operations.end(), "Read");
    EXPECT_GE(reads, fs::file_size("in.bin") / kPiece);
    EXPECT_EQ(run.out,
              "in.bin: 120000 records\n"
              "  100..119999  not read: past the 100th prop (119900 records)\n"
              "  -            not read: partial record (5 bytes)\n"
              "LOAD builds 100 props from 120000 records: 119900 records past the 100th prop, 5 "
              "bytes of a partial record.\n");
}

TEST_F(LongSaveTest, ShowPrintsEveryRecordInFileOrder) {
    Outcome run = RunLayout({"show", "in.bin"});
    EXPECT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "in.bin: 120000 records");
    std::getline(lines, line);  // the heading
    for (int index = 0; index < kRecords; ++index) {
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line.substr(0, line.find(' ')), std::to_string(index));
    }
    std::getline(lines, line);
    EXPECT_EQ(line.substr(0, 2), "- ");
    std::getline(lines, line);
    EXPECT_EQ(line.substr(0, 29), "LOAD builds 100 props from 12");
}

TEST_F(LongSaveTest, MapReadsOnlyWhatLoadReads) {
#if defined(_WIN32)
    GTEST_SKIP() << "no map in this build";
#endif
    FaultyFiles files;
    Outcome run = RunLayout({"map", "in.bin", "-o", "map.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LE(files.bytesRead, kPiece);
    EXPECT_NE(run.out.find("a map of 100 props"), std::string::npos);
}

TEST_F(LongSaveTest, MoveMovesEveryRecordAndKeepsTheTail) {
    Outcome run = RunLayout({"move", "in.bin", "--by", "0", "0", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string moved = ReadFile("in.bin");
    ASSERT_EQ(moved.size(), 36u * kRecords + 5);
    for (int index = 0; index < kRecords; ++index) {
        ASSERT_EQ(FloatAt(moved, index, 0), static_cast<float>(index));
        ASSERT_EQ(FloatAt(moved, index, 2), 2.0f) << index;
    }
    EXPECT_EQ(moved.substr(moved.size() - 5), "tail.");
}

}  // namespace
}  // namespace layout_test
