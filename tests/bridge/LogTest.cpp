#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/HostAbi.h"
#include "bridge/Log.h"
#include "tests/support/TempDir.h"

namespace {

struct LogPathCase {
    const char* module;
    const char* log;  // null: no log file
};

class LogPathTest : public testing::TestWithParam<LogPathCase> {};

TEST_P(LogPathTest, ReplacesFromTheLastDotOrAppends) {
    platform::PathRoom room;
    platform::PathText& path = room.text();
    const LogPathCase& c = GetParam();
    bool fits = LogPathFor(c.module, path);
    if (c.log) {
        ASSERT_TRUE(fits);
        EXPECT_STREQ(path, c.log);
    } else {
        EXPECT_FALSE(fits);
    }
}

// A module path and ".log" that fill the buffer with its zero; one character more does not fit.
const std::string kFittingModule(kLogPathSize - 5, 'x');
const std::string kFittingLog = kFittingModule + ".log";
const std::string kLongModule(kLogPathSize - 4, 'x');

// The last dot is sought in the whole path, folders included: in D:\Game.old\plugin it sits in the
// folder name, so everything after D:\Game gives way to .log.
INSTANTIATE_TEST_SUITE_P(
    Paths, LogPathTest,
    testing::Values(LogPathCase{"C:\\Games\\Korvath\\Tessal.dll", "C:\\Games\\Korvath\\Tessal.log"},
                    LogPathCase{"C:\\Games\\plugin.beta.dll", "C:\\Games\\plugin.beta.log"},
                    LogPathCase{"D:\\Game.old\\plugin", "D:\\Game.log"},
                    LogPathCase{"plugin", "plugin.log"},
                    LogPathCase{".hidden",
                                ".hidden.log"},  // a dot in the first place does not count
                    LogPathCase{kFittingModule.c_str(), kFittingLog.c_str()},
                    LogPathCase{kLongModule.c_str(), nullptr}));

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the CR of each line end, which a text stream on Windows would swallow
    // before ReadLines could check it.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's lines; on Windows the text stream ends each with CR LF, which is checked and cut.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(path));
    // getline cuts at LF and drops it, so a CR stays as the last character. A newline at the very
    // end of the file adds no empty line, which keeps the line counts exact.
    for (std::string line; std::getline(text, line);) {
#ifdef _WIN32
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "no CR LF: " << line;
        // A failed EXPECT does not stop the loop, and pop_back on an empty string is undefined, so
        // the condition is tested again.
        if (!line.empty() && line.back() == '\r') line.pop_back();
#endif
        lines.push_back(line);
    }
    return lines;
}

TEST(LoggerFileTest, WritesHeaderThenOneFlushedLinePerMessage) {
    TempDir dir;
    auto module = dir.path / "Tessal.dll";
    LoggerFile sink(module.string().c_str());
    ASSERT_NE(sink.file, nullptr);
    sink.Info("[Brindlecast] Thread started");
    sink.Warn("[Brindlecast] Thread instance is being deleted while still hooked");

    // Flushed per line: the file holds both lines while the sink is still open.
    std::vector<std::string> lines = ReadLines(dir.path / "Tessal.log");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Log start: ", 0), 0u) << lines[0];
    // The time itself varies from run to run, so only its length is compared: 11 characters of
    // prefix and 24 of date make 35.
    EXPECT_EQ(lines[0].size(), std::string("Log start: Wed Jun 30 21:49:08 1993").size());
    EXPECT_EQ(lines[1], std::string(47, '-'));
    EXPECT_EQ(lines[2], "[INFO] [Brindlecast] Thread started");
    EXPECT_EQ(lines[3], "[WARN] [Brindlecast] Thread instance is being deleted while still hooked");
}

TEST(LoggerFileTest, OpeningAgainTruncatesTheEarlierLog) {
    TempDir dir;
    auto module = (dir.path / "Tessal.dll").string();
    {
        // The block closes the first log before the second sink opens the same path.
        LoggerFile first(module.c_str());
        first.Info("from the first load");
    }
    LoggerFile second(module.c_str());
    EXPECT_EQ(ReadFile(dir.path / "Tessal.log").find("first load"), std::string::npos);
}

// A library in folders named outside the ANSI code page, as UTF-8 deeper than 260 bytes (but not
// as UTF-16), logs beside itself.
TEST(LoggerFileTest, LogsBesideALibraryInFoldersOfAnyName) {
    TempDir dir;
    std::filesystem::path folder = dir.path / u8"Корват";
    for (int depth = 0; depth < 12; ++depth) folder /= u8"日本のゲーム";
    std::filesystem::create_directories(folder);
    std::u8string module = (folder / "Tessal.dll").u8string();
    ASSERT_GT(module.size(), 260u);
    LoggerFile sink(reinterpret_cast<const char*>(module.c_str()));
    ASSERT_NE(sink.file, nullptr);
    sink.Info("beside the library");
    std::vector<std::string> lines = ReadLines(folder / "Tessal.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "[INFO] beside the library");
}

TEST(LoggerFileTest, UnopenableFileDropsLinesSilently) {
    TempDir dir;
    // The folder is never created, so the open must fail; the last check shows that the sink does
    // not create it either.
    auto module = dir.path / "missing-folder" / "Tessal.dll";
    LoggerFile sink(module.string().c_str());
    EXPECT_EQ(sink.file, nullptr);
    sink.Info("dropped");  // must not crash
    EXPECT_FALSE(std::filesystem::exists(dir.path / "missing-folder"));
}

// Captures what reaches the chain, in the debugger sink's line form.
class CapturingSink final : public GenericLogger {
public:
    void Log(const char* level, const char* message) override {
        lines += std::string(level) + ": " + message + "\n";
    }
    std::string lines;
};

class SinkChainTest : public testing::Test {
protected:
    void SetUp() override {
        // The chain is global. Setting it aside keeps test messages away from sinks that were
        // already there; a test's own sinks are locals and are gone before TearDown restores the
        // chain.
        saved_ = g_sinks;
        g_sinks = nullptr;
    }
    void TearDown() override { g_sinks = saved_; }
    GenericLogger* saved_ = nullptr;
};

TEST_F(SinkChainTest, EveryLevelReachesEverySinkInOrder) {
    CapturingSink first, second;
    AppendSink(&first);
    AppendSink(&second);
    LogInfo("[%s] Thread started", "Brindlecast");
    LogWarn("[%s] Thread instance is being deleted while still hooked", "Brindlecast");
    const char* expected =
        "INFO: [Brindlecast] Thread started\n"
        "WARN: [Brindlecast] Thread instance is being deleted while still hooked\n";
    EXPECT_EQ(first.lines, expected);
    EXPECT_EQ(second.lines, expected);
}

TEST_F(SinkChainTest, BaseLevelsGoThroughTheOverriddenLog) {
    CapturingSink sink;
    // The sink overrides Log but none of the level methods, so these are the base versions, which
    // must add the level's name and call the virtual Log. The sink is not in the chain here.
    GenericLogger& base = sink;
    base.Debug("d");
    base.Error("e");
    base.Fatal("f");
    EXPECT_EQ(sink.lines, "DEBUG: d\nERROR: e\nFATAL: f\n");
}

// The sink classes have the slot layout the host's compiler gives them: Log, one destructor
// slot, then Debug to Fatal. Called here through the raw class pointer, slot by slot.
TEST_F(SinkChainTest, LevelsSitInSlotsTwoToSixBehindOneDestructorSlot) {
    using LevelSlot = void(HOST_THISCALL*)(GenericLogger*, const char*);
    using LogSlot = void(HOST_THISCALL*)(GenericLogger*, const char*, const char*);
    CapturingSink sink;
    // The object begins with the pointer to its virtual table, read here as an array of function
    // addresses.
    void** slots = *reinterpret_cast<void***>(&sink);
    reinterpret_cast<LogSlot>(slots[0])(&sink, "LEVEL", "slot 0");
    const char* expected = "LEVEL: slot 0\n";
    std::string all = expected;
    const char* levels[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    // Slot 2 pairs with levels[0] and slot 6 with levels[4]. Slot 1 is left out because it would
    // end the sink while it is still in use.
    for (int slot = 2; slot <= 6; ++slot) {
        reinterpret_cast<LevelSlot>(slots[slot])(&sink, "m");
        all += std::string(levels[slot - 2]) + ": m\n";
    }
    EXPECT_EQ(sink.lines, all);

    // Slot 1 ends the object as its own class and, with bit 0 of its flags, frees it.
    struct EndingSink final : GenericLogger {
        explicit EndingSink(bool& ended) : ended(ended) {}
        ~EndingSink() { ended = true; }
        void* DeletingDestructor(uint32_t flags) override {
            return GameTypes::DestroyAs(this, flags);
        }
        // A reference to a flag outside the object, since the object's own memory is gone by the
        // time the test looks.
        bool& ended;
    };
    bool ended = false;
    GenericLogger* doomed = new EndingSink(ended);
    using DestructorSlot = void*(HOST_THISCALL*)(GenericLogger*, uint32_t);
    // Flag value 1 has bit 0 set, so the call also frees the memory; that is why doomed comes from
    // new and is not touched or deleted afterwards.
    reinterpret_cast<DestructorSlot>((*reinterpret_cast<void***>(doomed))[1])(doomed, 1);
    EXPECT_TRUE(ended);
}

TEST_F(SinkChainTest, OverlongLineIsCutNotOverrun) {
    CapturingSink sink;
    AppendSink(&sink);
    std::string huge(2000, 'x');
    LogInfo("%s", huge.c_str());
    // kLogLineSize includes the closing zero, so one character less of the message survives. The
    // level and the newline are added by the sink and do not count towards the limit.
    EXPECT_EQ(sink.lines, "INFO: " + std::string(kLogLineSize - 1, 'x') + "\n");
}

TEST_F(SinkChainTest, ATornDownSinkLeavesTheChain) {
    CapturingSink kept;
    AppendSink(&kept);
    {
        CapturingSink gone;
        AppendSink(&gone);
    }
    LogInfo("after");
    EXPECT_EQ(kept.lines, "INFO: after\n");
    // The destructor of gone has to unlink it: a pointer left in kept.next would send the next
    // message into a dead stack object.
    EXPECT_EQ(kept.next, nullptr);
}

}  // namespace
