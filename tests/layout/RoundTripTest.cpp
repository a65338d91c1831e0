// Save -> JSON -> save gives the same bytes, for every kind of value a record can hold, and the
// JSON is the documented form with each float in its shortest exact text.
#include <cfloat>
#include <limits>
#include <random>

#include "editor/SaveFormat.h"
#include "tests/editor/EditorFixture.h"
#include "tests/layout/LayoutTest.h"
#include "tools/layout/FloatText.h"

namespace layout_test {
namespace {

// Checks the text form from the smallest part up: single floats through FloatText and the two
// parsers, then whole saves through the to-json and from-json commands. RoundTripTest holds the
// file-to-file check, which the table of built saves and the corpus loop share; the last test has
// the editor write the save itself and runs the same two commands on it. Results are compared as
// bits or bytes, since float equality would miss a lost zero sign and reject a NaN that came back
// intact.
struct FloatCase {
    const char* name;
    uint32_t bits;
    const char* text;
};

class FloatTextTest : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatTextTest, IsTheShortestTextAndReadsBack) {
    const FloatCase& value = GetParam();
    EXPECT_EQ(layout::FloatText(FromBits(value.bits)), value.text);
    float back = 0.0f;
    // The second parser runs only if the first refuses the text, so a value passes whichever of
    // the two reads it.
    EXPECT_TRUE(layout::ParseDecimal(value.text, back) || layout::ParseSpecial(value.text, back));
    EXPECT_EQ(Bits(back), value.bits);
}

// The expected texts show where a plain number is not enough: zero keeps its sign as -0.0, and a
// NaN other than 0x7FC00000 is written as its bits, because "nan" stands for that one pattern.
// 123456789 is no float; the nearest, with a spacing of 8 at that size, is 123456792.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatTextTest,
    testing::Values(FloatCase{"Zero", 0x00000000, "0"},
                    FloatCase{"NegativeZero", 0x80000000, "-0.0"},
                    FloatCase{"OneTenth", Bits(0.1f), "0.1"},
                    FloatCase{"OneThird", Bits(1.0f / 3.0f), "0.33333334"},
                    FloatCase{"BeyondTheIntegers", Bits(123456789.0f), "123456792"},
                    FloatCase{"LargestBelowATwoPower", Bits(16777215.0f), "16777215"},
                    FloatCase{"SmallestSubnormal", 0x00000001, "1e-45"},
                    FloatCase{"LargestSubnormal", 0x807FFFFF, "-1.1754942e-38"},
                    FloatCase{"SmallestNormal", Bits(FLT_MIN), "1.1754944e-38"},
                    FloatCase{"Largest", Bits(-FLT_MAX), "-3.4028235e+38"},
                    FloatCase{"Infinity", 0x7F800000, "inf"},
                    FloatCase{"NegativeInfinity", 0xFF800000, "-inf"},
                    FloatCase{"QuietNaN", 0x7FC00000, "nan"},
                    FloatCase{"NegativeNaN", 0xFFC00000, "0xFFC00000"},
                    FloatCase{"SignallingNaN", 0x7F800001, "0x7F800001"}),
    CaseName<FloatCase>);

// Across the whole range of bit patterns, every float's text gives back its bits.
TEST(FloatTextSweep, EveryTextReadsBackToItsBits) {
    int failures = 0;
    // The counter is 64 bits wide because a 32-bit one would wrap and never exceed the limit. The
    // step visits 429197 patterns, and being odd it varies the low bits too. Five failures end the
    // sweep, so a broken conversion does not flood the log.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu && failures < 5; bits += 10007) {
        float value = FromBits(static_cast<uint32_t>(bits));
        std::string text = layout::FloatText(value);
        float back = 0.0f;
        bool read = layout::ParseDecimal(text, back) || layout::ParseSpecial(text, back);
        if (!read || Bits(back) != bits) {
            ADD_FAILURE() << std::hex << bits << " -> " << text << " -> " << Bits(back);
            ++failures;
        }
    }
}

class RoundTripTest : public testing::Test {
protected:
    // Through the commands, file to file; the JSON of the result is the JSON of the original.
    void ExpectRoundTrip(const std::string& bytes) {
        WriteFile("in.bin", bytes);
        Outcome toJson = RunLayout({"to-json", "in.bin", "-o", "in.json"});
        ASSERT_EQ(toJson.status, 0) << toJson.err;
        Outcome fromJson = RunLayout({"from-json", "in.json", "-o", "out.bin"});
        ASSERT_EQ(fromJson.status, 0) << fromJson.err << ReadFile("in.json");
        std::string back = ReadFile("out.bin");
        // The sizes must agree before the loop, which reads both strings at the same offsets. A
        // record takes 36 bytes, so a mismatch at byte 40 lies in the second record.
        ASSERT_EQ(back.size(), bytes.size());
        for (size_t at = 0; at < bytes.size(); at += 4) {
            ASSERT_EQ(WordAt(back, at), WordAt(bytes, at)) << "at byte " << at;
        }
        // A second conversion shows that the text is stable as well as the bytes. An ASSERT in
        // this helper leaves only the helper, so a caller's loop goes on.
        ASSERT_EQ(RunLayout({"to-json", "out.bin", "-o", "again.json"}).status, 0);
        EXPECT_EQ(ReadFile("again.json"), ReadFile("in.json"));
    }

    InFolder folder_;
};

TEST_F(RoundTripTest, TheJsonIsTheDocumentedForm) {
    // The second record holds the values with special spellings: bits 1 become 1e-45, while the
    // NaN and the infinity become quoted strings, since JSON has no number for them.
    WriteFile("in.bin",
              SaveOf({Record(3, -12, 10.0f, -4.0f, 3.25f, 0.0f, 0.0f, 0.38268343f, 0.9238795f),
                      Record(12, 7, -0.0f, 0.1f, FromBits(1), -0.0f, FromBits(0xFFC00000),
                             -std::numeric_limits<float>::infinity(), 1.0f)}));
    Outcome run = RunLayout({"to-json", "in.bin"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.out,
        "{\n"
        "  \"version\": 1,\n"
        "  \"records\": [\n"
        "    {\"model\": 3, \"room\": -12, \"position\": {\"x\": 10, \"y\": -4, \"z\": 3.25}, "
        "\"rotation\": {\"x\": 0, \"y\": 0, \"z\": 0.38268343, \"w\": 0.9238795}},\n"
        "    {\"model\": 12, \"room\": 7, \"position\": {\"x\": -0.0, \"y\": 0.1, \"z\": "
        "1e-45}, \"rotation\": {\"x\": -0.0, \"y\": \"0xFFC00000\", \"z\": \"-inf\", \"w\": "
        "1}}\n"
        "  ]\n"
        "}\n");
    // A save of no bytes is valid and holds no records; its array closes on the same line.
    WriteFile("empty.bin", "");
    EXPECT_EQ(RunLayout({"to-json", "empty.bin"}).out,
              "{\n  \"version\": 1,\n  \"records\": []\n}\n");
}

// Zeros, subnormals, the extremes, infinities, several NaNs and values that need many digits, kept
// as bits so that no float conversion can alter a NaN.
constexpr uint32_t kAwkwardFloats[] = {
    0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x00400000, 0x00800000, 0x7F7FFFFF,
    0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7F800001, 0x7FBFFFFF,
    0xFFFFFFFF, 0x3DCCCCCD, 0x4CEB79A3, 0x4B800001, 0x3F800001, 0x33800000,
};

struct SaveCase {
    const char* name;
    std::string bytes;
};

std::vector<SaveCase> Saves() {
    std::vector<SaveCase> saves = {
        {"Empty", ""},
        {"NegativeRoomKeys", SaveOf({Record(0, -1, 1, 2, 3), Record(5, INT32_MIN, 4, 5, 6),
                                     Record(12, INT32_MAX, 7, 8, 9)})},
        {"NegativeZeros", SaveOf({Record(4, 0, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f)})},
    };
    // Every awkward value in every one of the seven places.
    std::vector<Words> awkward;
    // Record i starts at entry i and wraps round the table: record 0 takes entries 0 to 6, record
    // 19 takes 19 and then 0 to 5. With as many records as entries, each entry lands once in each
    // place. The rooms run from -10 to 9.
    for (size_t i = 0; i < std::size(kAwkwardFloats); ++i) {
        Words record{static_cast<int32_t>(i % 13), static_cast<int32_t>(i) - 10, {}};
        for (int value = 0; value < 7; ++value) {
            record.values[value] = kAwkwardFloats[(i + value) % std::size(kAwkwardFloats)];
        }
        awkward.push_back(record);
    }
    saves.push_back({"SubnormalExtremeAndNonFiniteFloats", SaveOf(awkward)});
    // A full table of random bits: every value a float can be, finite or not.
    std::mt19937 random(20240611);
    std::vector<Words> full;
    for (int i = 0; i < 100; ++i) {
        // Braces fix the order of the two random() calls from left to right; with the fixed seed
        // and the generator's standard sequence, the save is the same on every run. The model
        // stays within 0 to 12, while the room may be any 32-bit value.
        Words record{static_cast<int32_t>(random() % 13), static_cast<int32_t>(random()), {}};
        for (uint32_t& value : record.values) value = random();
        full.push_back(record);
    }
    saves.push_back({"AHundredRecordsOfRandomBits", SaveOf(full)});
    return saves;
}

class SaveRoundTripTest : public RoundTripTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveRoundTripTest, ComesBackByteForByte) { ExpectRoundTrip(GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(Saves, SaveRoundTripTest, testing::ValuesIn(Saves()), CaseName<SaveCase>);

// The saves kept beside these tests, one of them the sandbox demo's.
TEST_F(RoundTripTest, EverySaveOfTheCorpusComesBackByteForByte) {
    // Counted so that an empty corpus folder fails the test instead of passing without a check.
    int saves = 0;
    for (const auto& entry : fs::directory_iterator(TESSAL_LAYOUT_CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        ExpectRoundTrip(ReadFile(entry.path()));
        ++saves;
    }
    EXPECT_GT(saves, 0);
}

// A save the editor itself wrote: spawned, dragged, turned and cloned props.
class EditorSaveRoundTripTest : public editor_test::EditorFixture {
protected:
    InFolder folder_;
};

TEST_F(EditorSaveRoundTripTest, ComesBackByteForByte) {
    using namespace editor_test;
    SwitchOnWithMenu();
    ClickRow(kObject);
    Spawn();
    PressLeftButton();
    Drag(137, -251);
    // The button is released before the angles are set, so the drag is over when the clones are
    // made.
    host.input.SetKey(kVkLeftButton, false);
    editor.angleX = 0.4f;
    editor.angleY = -0.9f;
    editor.angleZ = 2.5f;
    ClickRow(kClone);
    ClickRow(kObject);
    ClickRow(kClone);
    ClickRow(kSave);
    Tick();
    std::string save = ReadFile(editor::save::kFileName);
    // One spawned prop and two clones make three records of 36 bytes. A click that added nothing
    // would stop the test here, before a smaller save could pass the round trip.
    ASSERT_EQ(save.size(), 108u);
    WriteFile("in.bin", save);
    ASSERT_EQ(RunLayout({"to-json", "in.bin", "-o", "in.json"}).status, 0);
    ASSERT_EQ(RunLayout({"from-json", "in.json", "-o", "out.bin"}).status, 0);
    EXPECT_EQ(ReadFile("out.bin"), save);
}

}  // namespace
}  // namespace layout_test
