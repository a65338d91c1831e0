// The sandbox command as a person runs it, where its files meet theirs: it writes no output over
// one of its inputs, and never waits for a FIFO in its output folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sandbox/WindowProcess.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/OutputFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace window_test;
using std::chrono::seconds;

constexpr seconds kLimit{60};  // only a hang runs into it

constexpr const char* kPlay = "state 1\ntap F12\nframe\nwait texture\nclick SPAWN\nframes 20\n";
std::vector<std::string> Environment() {
    return window_test::Environment({}, {"ASAN_OPTIONS=detect_leaks=0"});
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class SandboxCommand : public testing::Test {
protected:
    Result Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), TESSAL_SANDBOX_FILE);
        return RunToEnd(arguments, Environment(), dir.path, kLimit);
    }
    TempDir dir;
};

// As testers wrote them: each would have replaced an input with a picture or a record (or cut
// the plug-in it had loaded); each is refused with nothing written.
TEST_F(SandboxCommand, AnOutputThatIsAnInputIsRefusedWithNothingWritten) {
    fs::copy_file(TESSAL_SOURCE_DIR "/docs/layout-100.bin", dir.path / "mine.bin");
    fs::copy_file(dir.path / "mine.bin", dir.path / "seed.bin");
    Put(dir.path / "my.play", kPlay);
    struct Case {
        std::vector<std::string> arguments;
        fs::path input;
        std::string said;
    } cases[] = {
        {{"--view", "mine.bin", "--shot", "mine.bin", "-o", "out"},
         "mine.bin",
         "would write over the save file --view reads"},
        {{"my.play", "--seed-save", "seed.bin", "--shot", "seed.bin", "-o", "out"},
         "seed.bin",
         "would write over the save file --seed-save reads (seed.bin)"},
        {{"my.play", "--shot", "my.play", "-o", "out"},
         "my.play",
         "would write over the play script (my.play)"},
        {{"my.play", "--window", "--record", "my.play", "-o", "out"},
         "my.play",
         "would write over the play script (my.play)"},
        {{"my.play", "--shot", "out/Tessal.so", "-o", "out"},
         "",
         "would write over Tessal.so, which the run writes into its output folder"},
    };
    for (const Case& overlap : cases) {
        std::string before = overlap.input.empty() ? "" : ReadFile(dir.path / overlap.input);
        Result result = Run(overlap.arguments);
        SCOPED_TRACE(overlap.arguments[1] + " " + overlap.arguments[3]);
        EXPECT_EQ(result.code, 2) << result.err;
        EXPECT_TRUE(Contains(result.err, overlap.said)) << result.err;
        EXPECT_TRUE(Contains(result.err, "choose another file; nothing was written"));
        if (!overlap.input.empty()) {
            EXPECT_EQ(ReadFile(dir.path / overlap.input), before);
        }
        EXPECT_FALSE(fs::exists(dir.path / "out"));
    }
}

// The list of a folder's outputs is read only when it is a plain file; its open never waits,
// so a FIFO there (or a link to one) is refused at once instead of holding the run forever.
TEST_F(SandboxCommand, AListOfOutputsThatIsAFifoIsRefusedAtOnce) {
    Put(dir.path / "my.play", kPlay);
    fs::create_directories(dir.path / "fifo");
    ASSERT_EQ(mkfifo((dir.path / "fifo" / sandbox::kOutputListName).c_str(), 0600), 0);
    fs::create_directories(dir.path / "link");
    fs::create_symlink(dir.path / "fifo" / sandbox::kOutputListName,
                       dir.path / "link" / sandbox::kOutputListName);
    for (const char* out : {"fifo", "link"}) {
        Result result = Run({"my.play", "-o", out});
        EXPECT_EQ(result.code, 2) << out << ": " << result.err;
        EXPECT_TRUE(Contains(result.err, "sandbox-outputs.txt, which is not the sandbox's list"))
            << result.err;
    }
}

}  // namespace
