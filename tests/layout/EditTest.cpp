// merge and move write whole saves: records in the order given, moved in single precision,
// and on any refusal or failure no file is written and none is changed.
#include <cfloat>
#include <cmath>
#include <limits>

#include "tests/layout/LayoutTest.h"

namespace layout_test {
namespace {

// Builds `count` records numbered from `first`. The number goes into the second word and the
// position, so a lost, repeated or swapped record shows up in a comparison. The remainder by 13
// keeps the first word within 0 to 12, and so off the 13 that these tests use for a record LOAD
// skips.
std::vector<Words> Numbered(int count, int first = 0) {
    std::vector<Words> records;
    for (int i = first; i < first + count; ++i) {
        records.push_back(Record(i % 13, i, static_cast<float>(i), 2.0f * i, 0.5f));
    }
    return records;
}

// gtest makes a new fixture for each test, so the folder member is in place before the body writes
// its files by relative name.
class EditTest : public testing::Test {
protected:
    InFolder folder_;
};

TEST_F(EditTest, MergeKeepsEveryRecordInTheOrderGiven) {
    std::vector<Words> a = {Record(2, -5, 1, 2, 3), Record(13, 9, 4, 5, 6)};  // one LOAD skips
    std::vector<Words> b = {Record(7, 1, -1, -2, -3, 0, 0, 0.6f, 0.8f)};
    WriteFile("a.bin", SaveOf(a));
    // One record of 36 bytes and 4 more: the merge drops the odd bytes and reports them, yet still
    // exits with 0.
    WriteFile("b.bin", SaveOf(b) + "tail");
    // a.bin is named twice on purpose: a repeated input is written again at its place, not folded
    // into one.
    Outcome run = RunLayout({"merge", "a.bin", "b.bin", "a.bin", "-o", "out.bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile("out.bin"), SaveOf(a) + SaveOf(b) + SaveOf(a));
    EXPECT_NE(run.err.find("the last 4 bytes of b.bin are no whole record"), std::string::npos)
        << run.err;
}

TEST_F(EditTest, MergeWithTruncateKeepsTheFirstHundred) {
    WriteFile("a.bin", SaveOf(Numbered(60)));
    // Numbers 60 to 104, so the two saves hold 105 records. The cut takes the last 5, and what
    // remains equals numbers 0 to 99 in one run.
    WriteFile("b.bin", SaveOf(Numbered(45, 60)));
    Outcome run = RunLayout({"merge", "a.bin", "b.bin", "--truncate", "-o", "out.bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile("out.bin"), SaveOf(Numbered(100)));
    EXPECT_NE(run.err.find("cut 5 records"), std::string::npos) << run.err;
}

TEST_F(EditTest, MoveByShiftsEveryPositionInSinglePrecision) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // 1e-45f is the smallest step above zero, so adding -1 must give exactly -1. The second record
    // has two reasons to be skipped, yet its other coordinates must move too: 1 - 2.5 = -1.5.
    std::vector<Words> records = {Record(1, 3, 0.1f, -7.5f, 1e-45f, 0.1f, 0.2f, 0.3f, 0.9f),
                                  Record(13, 4, kNaN, 1.0f, 2.0f)};
    WriteFile("in.bin", SaveOf(records) + "xyz");
    Outcome run = RunLayout({"move", "in.bin", "--by", "0.2", "-2.5", "-1"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = ReadFile("in.bin");  // in place
    // Two records of 36 bytes and the 3 loose ones, which a move keeps where a merge would drop
    // them.
    ASSERT_EQ(out.size(), 75u);
    float x = 0.1f, dx = 0.2f;
    EXPECT_EQ(Bits(FloatAt(out, 0, 0)), Bits(x + dx));
    EXPECT_EQ(FloatAt(out, 0, 1), -10.0f);
    EXPECT_EQ(FloatAt(out, 0, 2), -1.0f);
    EXPECT_TRUE(std::isnan(FloatAt(out, 1, 0)));  // still skipped by LOAD
    EXPECT_EQ(FloatAt(out, 1, 1), -1.5f);
    // Model, room and rotation as they were; the bytes after the last record too.
    for (size_t record = 0; record < 2; ++record) {
        // The words at 8, 12 and 16 are left out because they hold the position, the only part a
        // move may change.
        for (size_t offset : {0, 4, 20, 24, 28, 32}) {
            EXPECT_EQ(WordAt(out, 36 * record + offset),
                      WordAt(SaveOf(records), 36 * record + offset));
        }
    }
    EXPECT_EQ(out.substr(72), "xyz");
}

// The middle is that of the box around the taken props: x from 0 to 10 and y from 0 to 20 give (5,
// 10), where an average would give about (6.67, 6.67). Half a turn then sends (x, y) to (10 - x,
// 20 - y). The skipped record has no say in the middle but is turned all the same, from (1000,
// 1000) to (-990, -980).
TEST_F(EditTest, MoveTurnsAboutTheMiddleOfThePropsLoadTakes) {
    std::vector<Words> records = {Record(0, 0, 0, 0, 1), Record(1, 0, 10, 0, 2),
                                  Record(2, 0, 10, 20, 3),
                                  Record(13, 0, 1000, 1000, 4)};  // not taken: not counted
    WriteFile("in.bin", SaveOf(records));
    Outcome run = RunLayout({"move", "in.bin", "--turn", "180", "-o", "out.bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("about (5, 10)"), std::string::npos) << run.out;
    std::string out = ReadFile("out.bin");
    const float expected[4][2] = {{10, 20}, {0, 20}, {0, 0}, {-990, -980}};
    for (size_t i = 0; i < 4; ++i) {
        // The turn may round, and floats near 990 lie about 0.00006 apart, so the plane gets a
        // tolerance; the height is not turned and must match exactly.
        EXPECT_NEAR(FloatAt(out, i, 0), expected[i][0], 1e-4) << i;
        EXPECT_NEAR(FloatAt(out, i, 1), expected[i][1], 1e-4) << i;
        EXPECT_EQ(FloatAt(out, i, 2), static_cast<float>(i + 1));
    }
    EXPECT_EQ(ReadFile("in.bin"), SaveOf(records));
}

// Every way a writing command can fail: nothing in the folder changes.
struct Refusal {
    const char* name;
    // The command comes first; file names are relative to the folder that RefusalTest fills.
    std::vector<std::string> args;
    // A part of the expected error text, not the whole of it.
    const char* says;
};

// Two kinds of overflow are kept apart. 3e38 fits a float, and only its sum with the FLT_MAX in
// large.bin does not, so the message names the record. 1e39 is beyond any float, so the argument
// itself is refused, even as an angle.
std::vector<Refusal> Refusals() {
    return {
        {"MergeOfMoreThanAHundred",
         {"merge", "sixty.bin", "sixty.bin", "-o", "out.bin"},
         "would hold 120 records, and a save holds at most 100"},
        {"MergeOfAMissingSave",
         {"merge", "sixty.bin", "missing.bin", "-o", "out.bin"},
         "cannot read missing.bin"},
        {"MergeIntoAMissingFolder",
         {"merge", "sixty.bin", "-o", "no/out.bin"},
         "cannot write no/out.bin"},
        {"MoveOutOfTheFloats",
         {"move", "large.bin", "--by", "3e38", "0", "0"},
         "record 0 would leave the range"},
        {"TurnOutOfTheFloats",
         {"move", "large.bin", "--turn", "90", "--about", "-3e38", "0"},
         "record 0 would leave the range"},
        {"MoveWithoutAShiftOrATurn", {"move", "sixty.bin"}, "needs --by"},
        {"MoveByNotANumber", {"move", "sixty.bin", "--by", "nan", "0", "0"}, ""},
        {"MoveBeyondTheFloats",
         {"move", "sixty.bin", "--by", "1e39", "0", "0"},
         "numbers that a single-precision float holds"},
        {"TurnBeyondTheFloats",
         {"move", "sixty.bin", "--turn", "-1e39"},
         "numbers that a single-precision float holds"},
        {"MoveByTwoNumbers", {"move", "sixty.bin", "--by", "1", "2"}, ""},
        {"AboutWithoutATurn", {"move", "sixty.bin", "--about", "1", "2"}, ""},
        {"MoveOfAMissingSave",
         {"move", "missing.bin", "--by", "1", "2", "3"},
         "cannot read missing.bin"},
        {"MoveOfAFolder", {"move", "folder", "--turn", "5"}, "cannot read folder"},
        {"ToJsonIntoAMissingFolder",
         {"to-json", "sixty.bin", "-o", "no/out.json"},
         "cannot write no/out.json"},
        {"FromJsonOfAMissingFile",
         {"from-json", "missing.json", "-o", "out.bin"},
         "cannot read missing.json"},
        {"AnOptionAndNoCommand", {"-o", "out.bin"}, ""},
        {"UnknownCommand", {"repair", "sixty.bin"}, ""},
        {"ShowWithoutAFile", {"show"}, ""},
    };
}

class RefusalTest : public testing::TestWithParam<Refusal> {
protected:
    InFolder folder_;
};

TEST_P(RefusalTest, WritesNothingAndChangesNothing) {
    WriteFile("sixty.bin", SaveOf(Numbered(60)));
    WriteFile("large.bin", SaveOf({Record(0, 0, FLT_MAX, 0, 0)}));
    fs::create_directory("folder");
    // Taken after the setup and before the run, so an output or a leftover working file would show
    // as a difference.
    std::vector<std::string> before = Listing(".");

    Outcome run = RunLayout(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_FALSE(run.err.empty());
    EXPECT_EQ(Listing("."), before);
    EXPECT_EQ(ReadFile("sixty.bin"), SaveOf(Numbered(60)));
    EXPECT_EQ(ReadFile("large.bin"), SaveOf({Record(0, 0, FLT_MAX, 0, 0)}));
}

INSTANTIATE_TEST_SUITE_P(Commands, RefusalTest, testing::ValuesIn(Refusals()), CaseName<Refusal>);

}  // namespace
}  // namespace layout_test
