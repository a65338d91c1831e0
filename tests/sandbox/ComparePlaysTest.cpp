// The comparison of two builds' plays: alike when only the log's date and line ends differ,
// and otherwise the first difference of each file, told by its call, argument, record, field
// or line, with both values.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/SaveFormat.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/ComparePlays.h"

namespace {

namespace fs = std::filesystem;
using sandbox::BuildOutputs;

// Four calls: one in frame 1 and three in frame 2. The reports number calls from 1, both over the
// whole trace and within the frame, so SET_OBJECT_HEALTH is call 3 and also call 2 of frame 2.
// Arguments and written-back entries are numbered from 0, so the float is argument 1. Changing a
// line here shifts the numbers that the tests expect.
constexpr const char* kTrace =
    R"({"frame":1,"native":"NETWORK_IS_GAME_RANKED","skipped":false,"args":[],"wrote":[{"to":"result","bool":false}]})"
    "\n"
    R"({"frame":2,"native":"NETWORK_IS_GAME_RANKED","skipped":false,"args":[],"wrote":[{"to":"result","bool":false}]})"
    "\n"
    R"({"frame":2,"native":"SET_OBJECT_HEALTH","skipped":false,"args":[{"int":4},{"float":931.0}],"wrote":[]})"
    "\n"
    R"({"frame":2,"native":"GET_MOUSE_INPUT","skipped":false,"args":[{"out":"int"},{"out":"int"}],"wrote":[{"to":0,"int":0},{"to":1,"int":125}]})"
    "\n";

// Changes the first occurrence only. The text must contain `from`: otherwise find gives npos and
// replace throws std::out_of_range, so a stale pattern fails the test instead of comparing
// unchanged traces.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// Two records that differ only in position y, -46 in record 0 and -49 in record 1, so a report
// that read the wrong record would show the wrong value. The buffer is sized first because
// EncodeRecord is handed bare pointers into it, the second one kRecordBytes further on.
std::vector<uint8_t> TwoRecords() {
    std::vector<uint8_t> bytes(2 * editor::save::kRecordBytes);
    editor::PlacementRecord record = {{0, 0x2A17}, {{120.0f, -46.0f, 10.30354f}, {0, 0, 0, 1}}};
    editor::save::EncodeRecord(record, bytes.data());
    record.transform.position[1] = -49.0f;
    editor::save::EncodeRecord(record, bytes.data() + editor::save::kRecordBytes);
    return bytes;
}

class ComparePlays : public testing::Test {
protected:
    // Leaves both builds with one play, "demo", whose files count as alike. GoogleTest makes a new
    // fixture for each test, so a test has to change only the file it is about, and nothing
    // carries over to the next test.
    ComparePlays() {
        for (const BuildOutputs* build : {&native, &win32}) {
            fs::create_directories(build->folder / "demo");
            Write(*build, "trace.jsonl", kTrace);
            Write(*build, "account.txt", "frame 1: editor switched on\nat the end: on\n");
            Write(*build, "ObjectSave.bin", TwoRecords());
        }
        // Each build's log has its own date, and the win32 one its CRLF line ends.
        Write(native, "Tessal.log",
              "Log start: Wed Dec 23 08:12:28 2026\n---\n[INFO] a\n[INFO] b\n");
        Write(win32, "Tessal.log",
              "Log start: Thu Dec 24 09:00:00 2026\r\n---\r\n[INFO] a\r\n[INFO] b\r\n");
    }

    // Binary mode keeps the line ends exactly as given, which the CRLF log relies on. Opening
    // truncates, so a second write replaces the file, and the temporary stream is closed by the
    // end of the statement, before a comparison reads it.
    void Write(const BuildOutputs& build, const char* file, const std::string& text) {
        std::ofstream(build.folder / "demo" / file, std::ios::binary) << text;
    }
    void Write(const BuildOutputs& build, const char* file, const std::vector<uint8_t>& bytes) {
        std::ofstream(build.folder / "demo" / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::vector<std::string> Differences() {
        return sandbox::ComparePlays(native, win32).differences;
    }

    // Must stay declared before the two builds: members are initialized in this order, and their
    // folders are made from dir.path.
    TempDir dir;
    BuildOutputs native{"native", dir.path / "native"};
    BuildOutputs win32{"win32", dir.path / "win32"};
};

TEST_F(ComparePlays, AreAlikeWhenOnlyTheLogsDateAndLineEndsDiffer) {
    sandbox::PlayComparison comparison = sandbox::ComparePlays(native, win32);
    EXPECT_EQ(comparison.plays, std::vector<std::string>{"demo"});
    EXPECT_EQ(comparison.differences, std::vector<std::string>{});
}

TEST_F(ComparePlays, TellTheCallAndTheArgumentThatDiffer) {
    // Near 931 neighbouring floats are about 0.000061 apart, so 931.0001 rounds to two steps above
    // 931.0. That is why the bits expected below go from 0x4468C000 to 0x4468C002.
    Write(win32, "trace.jsonl", Replaced(kTrace, "931.0", "931.0001"));
    EXPECT_EQ(Differences(), (std::vector<std::string>{
                                 "demo: trace.jsonl differs first at call 3, frame 2, call 2 of "
                                 "that frame, SET_OBJECT_HEALTH:",
                                 "  argument 1:",
                                 R"(    native: {"float":931.0} (0x4468C000))",
                                 R"(    win32:  {"float":931.0001} (0x4468C002))",
                             }));

    // Starts again from kTrace, which puts 931.0 back. Otherwise call 3 would still be the first
    // difference and hide this one in call 4.
    Write(win32, "trace.jsonl", Replaced(kTrace, R"("int":125)", R"("int":124)"));
    EXPECT_EQ(Differences(), (std::vector<std::string>{
                                 "demo: trace.jsonl differs first at call 4, frame 2, call 3 of "
                                 "that frame, GET_MOUSE_INPUT:",
                                 "  what the host wrote back, entry 1:",
                                 R"(    native: {"to":1,"int":125})",
                                 R"(    win32:  {"to":1,"int":124})",
                             }));

    // When the natives themselves differ, the two names follow the heading directly, with no line
    // for an argument between them.
    Write(win32, "trace.jsonl", Replaced(kTrace, "SET_OBJECT_HEALTH", "SET_OBJECT_DYNAMIC"));
    EXPECT_EQ(Differences()[1], "    native: SET_OBJECT_HEALTH");
    EXPECT_EQ(Differences()[2], "    win32:  SET_OBJECT_DYNAMIC");
}

// A long run counts differences by kind over many plays; the calls up to the first difference
// are the calls the builds agreed on.
TEST_F(ComparePlays, CountTheCallsComparedAndNameEachDifferenceByItsKind) {
    EXPECT_EQ(sandbox::ComparePlays(native, win32).calls, 4u);

    Write(win32, "trace.jsonl", Replaced(kTrace, "931.0", "931.0001"));
    std::vector<uint8_t> bytes = TwoRecords();
    // Within a record, position starts at byte 8 and rotation at byte 20, four bytes a float, so w
    // is at 20 + 3 * 4 = 32.
    bytes[editor::save::kRecordBytes + 32] ^= 1;  // record 1's rotation w
    Write(win32, "ObjectSave.bin", bytes);
    Write(win32, "account.txt", "frame 1: editor switched on\nat the end: off\n");
    sandbox::PlayComparison comparison = sandbox::ComparePlays(native, win32);
    // The first difference is in call 3, so two calls were agreed on; the differing call is not
    // counted.
    EXPECT_EQ(comparison.calls, 2u);
    using Kinds = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(comparison.kinds, (Kinds{{"trace.jsonl: SET_OBJECT_HEALTH argument 1", "demo"},
                                       {"ObjectSave.bin: rotation w", "demo"},
                                       {"account.txt: a line", "demo"}}));

    // The trace now differs first at call 4, so its kind changes, while the save and the account
    // keep their earlier differences. The empty "menu" folder adds a kind under its own play's
    // name.
    Write(win32, "trace.jsonl", Replaced(kTrace, R"("int":125)", R"("int":124)"));
    fs::create_directories(native.folder / "menu");
    EXPECT_EQ(sandbox::ComparePlays(native, win32).kinds,
              (Kinds{{"trace.jsonl: GET_MOUSE_INPUT what the host wrote back, entry 1", "demo"},
                     {"ObjectSave.bin: rotation w", "demo"},
                     {"account.txt: a line", "demo"},
                     {"the play left by one build only", "menu"}}));
}

TEST_F(ComparePlays, TellWhichTraceEndsFirst) {
    std::string shorter(kTrace);
    // The pattern begins at the line's opening brace, so the cut leaves three whole lines and no
    // partial record that would have to be parsed.
    shorter.erase(shorter.rfind("{\"frame\":2,\"native\":\"GET_MOUSE_INPUT\""));
    Write(win32, "trace.jsonl", shorter);
    EXPECT_EQ(Differences(), (std::vector<std::string>{
                                 "demo: trace.jsonl differs first at call 4, frame 2, call 3 of "
                                 "that frame, GET_MOUSE_INPUT:",
                                 "  win32's trace ends before it; native goes on for 1 more calls",
                             }));
}

TEST_F(ComparePlays, TellTheRecordAndFieldOfTheSaveFile) {
    std::vector<uint8_t> bytes = TwoRecords();
    // Floats are stored low byte first, so this flips the last bit of -49.0: 0xC2440000 becomes
    // 0xC2440001, the next float away from zero.
    bytes[editor::save::kRecordBytes + 12] ^= 1;  // record 1's position y, lowest bit
    Write(win32, "ObjectSave.bin", bytes);
    EXPECT_EQ(Differences(), (std::vector<std::string>{
                                 "demo: ObjectSave.bin differs first in record 1, position y:",
                                 "    native: -49.0 (0xC2440000)",
                                 "    win32:  -49.000004 (0xC2440001)",
                             }));

    bytes = TwoRecords();
    // 73 bytes is two records of 36 and one byte over. The sizes are reported instead of a field,
    // since both whole records are equal.
    bytes.push_back(7);
    Write(win32, "ObjectSave.bin", bytes);
    EXPECT_EQ(Differences(), (std::vector<std::string>{
                                 "demo: ObjectSave.bin differs in what it is:",
                                 "    native: 72 bytes",
                                 "    win32:  73 bytes",
                             }));

    // The file has to go first, as a folder cannot be created under a name that a file holds.
    fs::remove(win32.folder / "demo" / "ObjectSave.bin");
    fs::create_directory(win32.folder / "demo" / "ObjectSave.bin");
    EXPECT_EQ(Differences()[2], "    win32:  a folder");
}

TEST_F(ComparePlays, TellTheFirstLineOfTheAccountOrTheLogThatDiffers) {
    Write(win32, "account.txt", "frame 1: editor switched on\nat the end: off\n");
    Write(win32, "Tessal.log", "Log start: today\r\n---\r\n[INFO] a\r\n[INFO] c\r\n");
    EXPECT_EQ(Differences(), (std::vector<std::string>{
                                 "demo: account.txt differs first at line 2:",
                                 "    native: at the end: on",
                                 "    win32:  at the end: off",
                                 "demo: Tessal.log differs first at line 4:",
                                 "    native: [INFO] b",
                                 "    win32:  [INFO] c",
                             }));
}

TEST_F(ComparePlays, TellAPlayOrAFileThatOneBuildDidNotLeave) {
    // An empty folder is enough to count as a play. It is reported once as a whole, not file by
    // file.
    fs::create_directories(native.folder / "menu");
    fs::remove(win32.folder / "demo" / "trace.jsonl");
    EXPECT_EQ(Differences(),
              (std::vector<std::string>{
                  "demo: win32 has no trace.jsonl",
                  "menu: win32 has no outputs of this play in " + (win32.folder).string(),
              }));
}

// A trace missing on both sides is equal in a sense, yet it must be a difference, or two builds
// that recorded nothing would pass as alike.
TEST_F(ComparePlays, TellATraceThatNeitherBuildLeft) {
    for (const BuildOutputs* build : {&native, &win32}) {
        fs::remove(build->folder / "demo" / "trace.jsonl");
    }
    EXPECT_EQ(Differences(),
              std::vector<std::string>{"demo: native and win32 have no trace.jsonl"});
}

}  // namespace
