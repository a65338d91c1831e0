// The sandbox command as a person runs it, where its files meet theirs: it writes no output over
// one of its inputs, never waits for a FIFO in its output folder, and a run stopped with Ctrl-C
// ends as a finished run does, its outputs whole and listed, so that the next run into the same
// folder takes them for its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sandbox/WindowProcess.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/Interruption.h"
#include "tools/sandbox/OutputFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace window_test;
using std::chrono::seconds;

constexpr seconds kLimit{60};  // only a hang runs into it

constexpr const char* kPlay = "state 1\ntap F12\nframe\nwait texture\nclick SPAWN\nframes 20\n";
// Far longer than any test waits: only an interruption ends it early.
constexpr const char* kLongPlay =
    "state 1\ntap F12\nframe\nwait texture\nclick SPAWN\nframes 1000000\nexpect props 1\n";

// The window, where a command opens one, runs unseen.
std::vector<std::string> Environment() {
    return window_test::Environment({}, {"SDL_VIDEODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The first MiB of a file (all of it when shorter): how far a play that is still writing it has
// come, without reading all it wrote.
std::string Head(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(1 << 20, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// Waits at most kLimit until `done` holds; false when it never did.
template <typename Condition>
bool WaitUntil(Condition done) {
    auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether kLongPlay, writing into `out`, came to its long step (line 6) within kLimit: its
// trace holds frame 10, five frames after the click.
bool AwaitTheLongStep(const fs::path& out) {
    return WaitUntil([&] { return Contains(Head(out / "trace.jsonl"), "{\"frame\":10,"); });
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

// Ctrl-C stops the play between two frames; the plug-in is unloaded and every output written
// and listed, the account says where the play stopped, and the next run into the folder goes.
TEST_F(SandboxCommand, CtrlCEndsAPlayWithItsOutputsWholeAndListed) {
    Put(dir.path / "long.play", kLongPlay);
    fs::path out = dir.path / "out";
    {
        Process sandbox({TESSAL_SANDBOX_FILE, "long.play", "-o", "out"}, Environment(),
                        dir.path / "run.out", dir.path / "run.err", -1, -1, dir.path);
        ASSERT_TRUE(sandbox.started());
        ASSERT_TRUE(AwaitTheLongStep(out));
        sandbox.Signal(SIGINT);
        std::optional<int> code = sandbox.WaitFor(kLimit);
        ASSERT_TRUE(code) << "the interrupted run did not end";
        EXPECT_EQ(*code, 1);
    }
    EXPECT_EQ(ReadFile(dir.path / "run.err"),
              "sandbox: long.play:6: interrupted by Ctrl-C (SIGINT)\n");
    std::string account = ReadFile(out / "account.txt");
    EXPECT_TRUE(Contains(account,
                         ": the play stopped at long.play:6: interrupted by Ctrl-C "
                         "(SIGINT)\n"))
        << account;
    EXPECT_FALSE(Contains(account, "expect props 1 did not hold"));
    EXPECT_TRUE(Contains(ReadFile(out / "Tessal.log"), "Tessal - Shutdown"));
    EXPECT_FALSE(Contains(ReadFile(out / sandbox::kOutputListName), "unfinished"));
    Put(dir.path / "my.play", kPlay);
    Result next = Run({"my.play", "-o", "out"});
    EXPECT_EQ(next.code, 0) << next.err;
}

// In the window Ctrl-C closes it as Escape does: the record holds the session up to its last
// frame and plays it again to the same trace. SDL_VIDEODRIVER=dummy runs the window, and its
// frames, unseen.
TEST_F(SandboxCommand, CtrlCClosesTheWindowWithTheRecordWhole) {
    Put(dir.path / "on.play", "state 1\ntap F12\nframe\nwait texture\n");  // a few frames
    fs::path out = dir.path / "out";
    {
        Process sandbox(
            {TESSAL_SANDBOX_FILE, "on.play", "--window", "--record", "hand.play", "-o", "out"},
            Environment(), dir.path / "run.out", dir.path / "run.err", -1, -1, dir.path);
        ASSERT_TRUE(sandbox.started());
        // The window's frames, far past the script's, come into the trace.
        ASSERT_TRUE(WaitUntil([&] {
            return Contains(ReadFile(out / "trace.jsonl"), "{\"frame\":30,") || sandbox.Ended();
        }));
        sandbox.Signal(SIGINT);
        std::optional<int> code = sandbox.WaitFor(kLimit);
        ASSERT_TRUE(code) << "the window did not close";
        EXPECT_EQ(*code, 0) << ReadFile(dir.path / "run.err");
    }
    EXPECT_FALSE(Contains(ReadFile(out / sandbox::kOutputListName), "unfinished"));
    std::string record = ReadFile(dir.path / "hand.play");
    EXPECT_TRUE(Contains(record, "# ---- by hand in the window ----\n")) << record;
    Result replay = Run({"hand.play", "-o", "replay"});
    EXPECT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(ReadFile(dir.path / "replay" / "trace.jsonl"), ReadFile(out / "trace.jsonl"))
        << record;
}

// A signal's handler only notes it, and stays: tools that stop a process send their signal
// twice (timeout(1) to the process and to its group), and the second must not end the run
// before it has written its outputs.
TEST(Interruption, EverySignalIsOnlyNoted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sandbox::CatchInterruptions();
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::exit(sandbox::Interruption() == "stopped by SIGTERM" ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// As `timeout -s INT` stops it: the signal to the sandbox and to its process group at once.
TEST_F(SandboxCommand, ASignalSentTwiceEndsThePlayAsOnce) {
    Put(dir.path / "long.play", kLongPlay);
    fs::path out = dir.path / "out";
    Process sandbox({TESSAL_SANDBOX_FILE, "long.play", "-o", "out"}, Environment(),
                    dir.path / "run.out", dir.path / "run.err", -1, -1, dir.path);
    ASSERT_TRUE(sandbox.started());
    ASSERT_TRUE(AwaitTheLongStep(out));
    sandbox.Signal(SIGINT);
    sandbox.Signal(SIGINT);
    std::optional<int> code = sandbox.WaitFor(kLimit);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1);
    EXPECT_FALSE(Contains(ReadFile(out / sandbox::kOutputListName), "unfinished"));
}

}  // namespace
