// from-json refuses what cannot be a record, a model index LOAD would skip and more records than
// the table has rows, with the line and the field; it then writes nothing, and a file already at
// the output keeps its bytes.
#include <limits>
#include <string_view>

#include "tests/layout/LayoutTest.h"

namespace layout_test {
namespace {

// It stands on one line, so a record made from it by replacing text stays on the line that
// Document gives it. The edits in the case tables match its exact spelling: a changed space or
// number here means changing them too.
constexpr const char* kRecord =
    R"({"model": 3, "room": -12, "position": {"x": 10, "y": -4, "z": 3.25}, )"
    R"("rotation": {"x": 0, "y": 0, "z": 0.38268343, "w": 0.9238795}})";

// A document with the records on lines 4, 5, ...
std::string Document(const std::vector<std::string>& records) {
    std::string text = "{\n  \"version\": 1,\n  \"records\": [\n";
    for (size_t i = 0; i < records.size(); ++i) {
        // JSON allows no comma after the last element, so the last record gets a bare newline.
        // Otherwise each document would already fail as a syntax error.
        text += "    " + records[i] + (i + 1 < records.size() ? ",\n" : "\n");
    }
    return text + "  ]\n}\n";
}

// The one record, with `from` replaced by `to`.
std::string RecordWith(const std::string& from, const std::string& to) {
    std::string record = kRecord;
    // The first match is the one replaced, so `from` has to be long enough to be unique: "\"x\":
    // 10" finds the position's x, while "\"x\": 0" would find the rotation's.
    size_t at = record.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // If `from` was not found, `at` is npos and replace throws std::out_of_range, so a mistyped
    // pattern cannot pass on an unchanged record.
    return record.replace(at, from.size(), to);
}
std::string DocumentWith(const std::string& from, const std::string& to) {
    return Document({RecordWith(from, to)});
}

// A JSON list of `count` zeros: Zeros(3) gives "[0,0,0]". The first zero is written before the
// loop, so a count below 1 still gives "[0]".
std::string Zeros(int count) {
    std::string list = "[0";
    for (int i = 1; i < count; ++i) list += ",0";
    return list + "]";
}

// Lists within lists, `depth` levels in all: Nested(2) gives "[[]]".
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A text that from-json must refuse, with the parts its message must hold: the line counted from
// 1, the path of the field, and a piece of the reason.
struct BadJson {
    const char* name;
    // A std::string and not a C string, because two cases hold a NUL byte that would end a C
    // string early.
    std::string text;
    int line;
    const char* field;  // empty: a fault of the text itself
    const char* says;
};

std::vector<BadJson> BadJsons() {
    // Several numbers lie just past a limit: 2147483648 is one more than a 32-bit signed integer
    // holds, 18446744073709551616 is 2^64, and -3.5e38 is beyond the lowest float, about -3.4e38.
    // 1e-50 is a valid double but below the smallest float, about 1.4e-45. The NUL inside "room"
    // needs the explicit length 7 (two quotes, four letters and the NUL), or the string would be
    // cut at the NUL.
    return {
        {"NotJson", Document({RecordWith(", \"room\"", " \"room\"")}), 4, "", "syntax error"},
        {"Empty", "", 1, "", "syntax error"},
        {"TextAfterTheDocument", Document({kRecord}) + "x", 7, "", "syntax error"},
        // The parser would take a NUL byte for the end of the text and stop reading there.
        {"ANulAfterTheDocument", Document({kRecord}) + std::string(1, '\0') + "{\"x\": 1}", 7, "",
         "a NUL byte"},
        {"ANulInAString", DocumentWith("\"room\"", std::string("\"ro\0om\"", 7)), 4, "",
         "a NUL byte"},
        {"TooLargeForADouble", DocumentWith("\"x\": 10", "\"x\": 1e400"), 4, "", "number overflow"},
        {"NestedTooDeep", "{\"version\": 1,\n\"deep\": " + Nested(40) + "}", 2, "",
         "nested deeper than 16"},
        {"TooManyValues", "{\"version\": 1,\n\"records\": [],\n\"x\": " + Zeros(70000) + "}", 3, "",
         "more than 65536 values"},
        {"RepeatedKey", DocumentWith("\"room\": -12", "\"room\": -12, \"room\": 5"), 4, "",
         "\"room\" stands twice"},
        {"NotAnObject", "[\n1\n]", 1, "the document", "expected an object, found an array"},
        {"VersionMissing", "{\n  \"records\": []\n}", 1, "version", "missing"},
        {"VersionUnknown", "{\n  \"version\": 2,\n  \"records\": []\n}", 2, "version",
         "version 2 is not known"},
        {"VersionAsText", "{\n  \"version\": \"1\",\n  \"records\": []\n}", 2, "version",
         "expected an integer, found a string"},
        {"RecordsMissing", "{\n  \"version\": 1\n}", 1, "records", "missing"},
        {"RecordsNotAList", "{\n  \"version\": 1,\n  \"records\": {}\n}", 3, "records",
         "expected an array, found an object"},
        {"RecordNotAnObject", Document({kRecord, "5"}), 5, "records[1]",
         "expected an object, found an integer"},
        {"ModelAsText", DocumentWith("\"model\": 3", "\"model\": \"3\""), 4, "records[0].model",
         "expected an integer, found a string"},
        {"ModelWithAFraction", DocumentWith("\"model\": 3", "\"model\": 2.5"), 4,
         "records[0].model", "expected an integer, found a decimal number"},
        {"ModelPastTheCatalogue", Document({kRecord, RecordWith("\"model\": 3", "\"model\": 13")}),
         5, "records[1].model", "model index 13 names no catalogue model (0 to 12)"},
        {"ModelBelowTheCatalogue", DocumentWith("\"model\": 3", "\"model\": -1"), 4,
         "records[0].model", "model index -1"},
        {"RoomBeyond32Bits", DocumentWith("\"room\": -12", "\"room\": 2147483648"), 4,
         "records[0].room", "does not fit a 32-bit signed integer"},
        {"RoomBeyond64Bits", DocumentWith("\"room\": -12", "\"room\": 18446744073709551616"), 4,
         "records[0].room", "expected an integer, found a decimal number"},
        {"RoomMissing", DocumentWith("\"room\": -12, ", ""), 4, "records[0].room", "missing"},
        {"PositionMissing", DocumentWith("\"position\": {\"x\": 10, \"y\": -4, \"z\": 3.25}, ", ""),
         4, "records[0].position", "missing"},
        {"RotationAsAList",
         DocumentWith("{\"x\": 0, \"y\": 0, \"z\": 0.38268343, \"w\": 0.9238795}", "[0, 0, 0, 1]"),
         4, "records[0].rotation", "expected an object, found an array"},
        {"RotationWithoutW", DocumentWith(", \"w\": 0.9238795", ""), 4, "records[0].rotation.w",
         "missing"},
        {"FloatTooLarge", DocumentWith("\"y\": -4", "\"y\": -3.5e38"), 4, "records[0].position.y",
         "no finite single-precision float"},
        {"FloatTooSmall", DocumentWith("\"z\": 3.25", "\"z\": 1e-50"), 4, "records[0].position.z",
         "would read as zero"},
        {"FloatAsAWord", DocumentWith("\"w\": 0.9238795", "\"w\": \"one\""), 4,
         "records[0].rotation.w", "\"one\" is no float"},
        {"FloatWithShortBits", DocumentWith("\"w\": 0.9238795", "\"w\": \"0x7FC0\""), 4,
         "records[0].rotation.w", "is no float"},
        {"FloatAsTrue", DocumentWith("\"x\": 10", "\"x\": true"), 4, "records[0].position.x",
         "expected a number, found true or false"},
        {"FloatAsNull", DocumentWith("\"z\": 0.38268343", "\"z\": null"), 4,
         "records[0].rotation.z", "expected a number, found null"},
        {"UnknownField", DocumentWith("\"room\": -12", "\"room\": -12, \"angle\": 45"), 4,
         "records[0].angle", "no such field"},
        {"UnknownAxis", DocumentWith("\"z\": 3.25", "\"z\": 3.25, \"w\": 1"), 4,
         "records[0].position.w", "no such field"},
        {"MoreThanAHundredRecords", Document(std::vector<std::string>(101, kRecord)), 104,
         "records", "101 records; a save holds at most 100"},
    };
}

class FromJsonRefusalTest : public testing::TestWithParam<BadJson> {
protected:
    // GoogleTest builds a new fixture for each case. The listings below name the exact files
    // present, so they hold only if the folder starts out empty.
    InFolder folder_;
};

TEST_P(FromJsonRefusalTest, NamesThePlaceAndWritesNothing) {
    const BadJson& bad = GetParam();
    WriteFile("in.json", bad.text);
    std::string place = "in.json:" + std::to_string(bad.line) + ": ";
    // An empty field adds nothing, so the place is just "in.json:4: "; with a field it becomes
    // "in.json:4: records[0].model: ". Searching for the joined text also checks that the line and
    // the field stand together in that order.
    if (*bad.field) place += std::string(bad.field) + ": ";

    Outcome run = RunLayout({"from-json", "in.json", "-o", "out.bin"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(place), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(bad.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    // The whole folder is compared, so a temporary file left behind fails the test as much as an
    // out.bin would.
    EXPECT_EQ(Listing("."), std::vector<std::string>{"in.json"});

    // A layout already at the output is not lost.
    WriteFile("out.bin", SaveOf({Record(1, 2, 3, 4, 5)}));
    // The same refusal again, now with an output file to lose: opening out.bin for writing before
    // the input is checked would empty it, and the comparison of its bytes would fail.
    EXPECT_EQ(RunLayout({"from-json", "in.json", "-o", "out.bin"}).status, 2);
    EXPECT_EQ(ReadFile("out.bin"), SaveOf({Record(1, 2, 3, 4, 5)}));
    EXPECT_EQ(Listing("."), (std::vector<std::string>{"in.json", "out.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Json, FromJsonRefusalTest, testing::ValuesIn(BadJsons()),
                         CaseName<BadJson>);

// What a refusal quotes of the text stays readable, however long the text is. Each case's text
// stands with kHuge where a key or string of 5 MiB goes, made only when its test runs: a
// suite's parameters are made at every start of its process, once for each test run alone.
constexpr std::string_view kHuge = "<5 MiB>";

// A text with a very long or unprintable part, and the shortened quote of it that the message must
// show.
struct LongQuote {
    const char* name;
    std::string text;
    const char* says;

    // Puts 5 MiB of 'k' in place of each kHuge. The repeated key has two of them, which must grow
    // into equal keys; the control character case has none and comes back unchanged.
    std::string Text() const {
        // 5 << 20 is 5242880, the byte count that the expected messages name; change one and the
        // other must follow.
        const std::string huge(5 << 20, 'k');
        std::string made = text;
        for (size_t at = made.find(kHuge); at != std::string::npos; at = made.find(kHuge, at)) {
            made.replace(at, kHuge.size(), huge);
            // Going on behind the inserted text spares the next find from searching 5 MiB that
            // cannot hold the mark.
            at += huge.size();
        }
        return made;
    }
};

std::vector<LongQuote> LongQuotes() {
    const std::string huge(kHuge);
    return {
        {"AnUnknownKey", DocumentWith("\"room\": -12", "\"room\": -12, \"" + huge + "\": 1"),
         "records[0].kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk... (5242880 bytes): no such field"},
        {"ARepeatedKey", "{\"" + huge + "\": 1, \"" + huge + "\": 2}",
         "the key \"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk... (5242880 bytes)\" stands twice"},
        {"AStringForAFloat", DocumentWith("\"x\": 10", "\"x\": \"" + huge + "\""),
         "\"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk... (5242880 bytes)\" is no float"},
        {"AStringNeverClosed", DocumentWith("\"x\": 10", "\"x\": \"" + huge),
         "last read: '\"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk... ("},
        {"ControlCharacters", DocumentWith("\"room\": -12", "\"room\": -12, \"\\u001b[2J\": 1"),
         "records[0].\\x1B[2J: no such field"},
    };
}

class LongQuoteTest : public testing::TestWithParam<LongQuote> {
protected:
    InFolder folder_;
};

TEST_P(LongQuoteTest, IsCutToAReadableLength) {
    WriteFile("in.json", GetParam().Text());
    Outcome run = RunLayout({"from-json", "in.json", "-o", "out.bin"});
    EXPECT_EQ(run.status, 2);
    // Failure output is cut to 500 bytes, since a message that was not shortened could run to
    // megabytes.
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err.substr(0, 500);
    // Finding the short quote is not enough, as the full text could still follow it; the bound on
    // the whole message rules that out.
    EXPECT_LT(run.err.size(), 400u) << run.err.substr(0, 500);
}

INSTANTIATE_TEST_SUITE_P(Json, LongQuoteTest, testing::ValuesIn(LongQuotes()), CaseName<LongQuote>);

// What a person may write by hand, and the bits it gives.
struct HandWritten {
    const char* name;
    std::string text;
    // Kept as words and not as floats, because a NaN never equals itself and -0.0 equals 0.0: only
    // the bits tell such values apart.
    Words record;
};

// 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and rounds to the even
// one, 16777216. "nan" must give exactly 0x7FC00000, and "0X00000001" gives its bits directly,
// here the smallest positive float. The case with fields in another order also uses CRLF line
// ends.
std::vector<HandWritten> HandWrittenJsons() {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    return {
        {"IntegersForFloats", DocumentWith("\"z\": 3.25", "\"z\": 3"),
         Record(3, -12, 10, -4, 3, 0, 0, 0.38268343f, 0.9238795f)},
        {"AnIntegerBeyondTheFloats", DocumentWith("\"x\": 10", "\"x\": 16777217"),
         Record(3, -12, 16777216.0f, -4, 3.25f, 0, 0, 0.38268343f, 0.9238795f)},
        {"AnExponent", DocumentWith("\"x\": 10", "\"x\": 1E2"),
         Record(3, -12, 100, -4, 3.25f, 0, 0, 0.38268343f, 0.9238795f)},
        {"WordsAndBits",
         DocumentWith("{\"x\": 0, \"y\": 0, \"z\": 0.38268343, \"w\": 0.9238795}",
                      R"({"x": "inf", "y": "-inf", "z": "nan", "w": "0X00000001"})"),
         {3,
          -12,
          {Bits(10), Bits(-4), Bits(3.25f), Bits(kInfinity), Bits(-kInfinity), 0x7FC00000,
           0x00000001}}},
        {"FieldsInAnyOrderOverLines",
         "{\r\n\"records\": [{\r\n  \"rotation\": {\"w\": 1, \"z\": 0, \"y\": 0, \"x\": 0},\r\n"
         "  \"room\": 7, \"position\": {\"z\": -0.0, \"y\": 2, \"x\": 1}, \"model\": 12}],\r\n"
         "\"version\": 1}\r\n",
         {12, 7, {Bits(1), Bits(2), Bits(-0.0f), 0, 0, 0, Bits(1)}}},
        // An integer has no sign of zero; "-0.0" keeps it.
        {"AnIntegerZero", DocumentWith("\"x\": 10", "\"x\": -0"),
         Record(3, -12, 0, -4, 3.25f, 0, 0, 0.38268343f, 0.9238795f)},
    };
}

class FromJsonAcceptsTest : public testing::TestWithParam<HandWritten> {
protected:
    InFolder folder_;
};

TEST_P(FromJsonAcceptsTest, GivesTheseBits) {
    WriteFile("in.json", GetParam().text);
    Outcome run = RunLayout({"from-json", "in.json", "-o", "out.bin"});
    // Stops here on a refusal, as there would be no output to compare, and shows the message that
    // explains it.
    ASSERT_EQ(run.status, 0) << run.err;
    // Compares the whole file, so an extra record or a single wrong bit fails too.
    EXPECT_EQ(ReadFile("out.bin"), SaveOf({GetParam().record}));
}

INSTANTIATE_TEST_SUITE_P(Json, FromJsonAcceptsTest, testing::ValuesIn(HandWrittenJsons()),
                         CaseName<HandWritten>);

// A damaged save converts for inspection; from-json takes it back once it is repaired.
TEST(FromJsonRepairTest, ABadModelIsRefusedUntilRepaired) {
    InFolder folder;
    // Model 13 is one past the catalogue's last index, 12. The first record is good, which shows
    // that the refusal names the second.
    WriteFile("in.bin", SaveOf({Record(2, 1, 1, 2, 3), Record(13, 1, 4, 5, 6)}));
    ASSERT_EQ(RunLayout({"to-json", "in.bin", "-o", "in.json"}).status, 0);
    Outcome refused = RunLayout({"from-json", "in.json", "-o", "out.bin"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("in.json:5: records[1].model"), std::string::npos) << refused.err;

    std::string json = ReadFile("in.json");
    // 11 is the length of "model": 13 with its quotes. The first record has model 2, so the match
    // can only be the damaged one.
    json.replace(json.find("\"model\": 13"), 11, "\"model\": 12");
    WriteFile("in.json", json);
    ASSERT_EQ(RunLayout({"from-json", "in.json", "-o", "out.bin"}).status, 0);
    // Apart from the repaired model, both records come back bit for bit and in their old order
    // after the way through JSON.
    EXPECT_EQ(ReadFile("out.bin"), SaveOf({Record(2, 1, 1, 2, 3), Record(12, 1, 4, 5, 6)}));
}

}  // namespace
}  // namespace layout_test
