// The save record's codec and LOAD's verdicts, on bytes written out here by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editor/SaveFormat.h"

namespace {

using editor::PlacementRecord;
using editor::save::Verdict;
using testing::ElementsAreArray;

using Bytes = std::vector<uint8_t>;

// The nine words of a record in file order, as bit patterns.
struct Words {
    // Words 0 and 1 are the model index and room key, 2 to 4 the position and 5 to 8 the rotation.
    // Holding floats as integers lets tests compare them bit by bit.
    uint32_t word[9];
};

// Copies the float bits with memcpy instead of converting them. A cast from uint32_t would turn
// 0x3F800000 into about 1.07 billion, not 1.0.
PlacementRecord FromWords(const Words& words) {
    PlacementRecord record;
    record.placement = {static_cast<int32_t>(words.word[0]), static_cast<int32_t>(words.word[1])};
    // Three floats, words 2 to 4; the 16 bytes copied next are the four rotation floats, words 5
    // to 8.
    std::memcpy(record.transform.position, &words.word[2], 12);
    std::memcpy(record.transform.rotation, &words.word[5], 16);
    return record;
}

Words ToWords(const PlacementRecord& record) {
    Words words;
    words.word[0] = static_cast<uint32_t>(record.placement.modelIndex);
    words.word[1] = static_cast<uint32_t>(record.placement.roomKey);
    std::memcpy(&words.word[2], record.transform.position, 12);
    std::memcpy(&words.word[5], record.transform.rotation, 16);
    return words;
}

Bytes Encoded(const PlacementRecord& record) {
    // The buffer gets its full size first, because EncodeRecord receives only a bare pointer and
    // cannot grow it.
    Bytes bytes(editor::save::kRecordBytes);
    editor::save::EncodeRecord(record, bytes.data());
    return bytes;
}

TEST(SaveFormatTest, ARecordIsNineLittleEndianWordsInFieldOrder) {
    // Every byte of the record differs, so a swapped, shifted or reordered word shows.
    Words words;
    for (uint32_t i = 0; i < 9; ++i) {
        // Word i holds the byte values 4i+1 to 4i+4, lowest byte first: word 0 is 0x04030201 and
        // word 8 is 0x24232221. In little-endian order the file bytes then simply count from 1 to
        // 36.
        uint32_t first = 4 * i + 1;
        words.word[i] = first | (first + 1) << 8 | (first + 2) << 16 | (first + 3) << 24;
    }
    Bytes expected;
    for (uint8_t value = 1; value <= 36; ++value) expected.push_back(value);
    EXPECT_EQ(Encoded(FromWords(words)), expected);
    // Decodes the handwritten bytes, not the encoder's output, so matching mistakes in the two
    // directions cannot cancel out.
    PlacementRecord decoded = editor::save::DecodeRecord(expected.data());
    EXPECT_THAT(ToWords(decoded).word, ElementsAreArray(words.word));
}

TEST(SaveFormatTest, APlainRecordHasTheseBytes) {
    // The negative room key shows two's complement: -2 is 0xFFFFFFFE, stored as FE FF FF FF. 0.6
    // and 0.8 have no exact float form, so their bytes are those of the nearest float.
    PlacementRecord record = {{12, -2}, {{1.0f, -2.0f, 0.5f}, {0.0f, 0.0f, 0.6f, 0.8f}}};
    Bytes expected = {
        0x0C, 0x00, 0x00, 0x00,  // model index 12
        0xFE, 0xFF, 0xFF, 0xFF,  // room key -2
        0x00, 0x00, 0x80, 0x3F,  // x 1.0
        0x00, 0x00, 0x00, 0xC0,  // y -2.0
        0x00, 0x00, 0x00, 0x3F,  // z 0.5
        0x00, 0x00, 0x00, 0x00,  // rotation x 0.0
        0x00, 0x00, 0x00, 0x00,  // rotation y 0.0
        0x9A, 0x99, 0x19, 0x3F,  // rotation z 0.6
        0xCD, 0xCC, 0x4C, 0x3F,  // rotation w 0.8
    };
    EXPECT_EQ(Encoded(record), expected);
}

// Values a float comparison would blur: each goes through the codec in every float position,
// and the integers with their sign, bit for bit.
TEST(SaveFormatTest, EveryValueRoundTripsBitForBit) {
    const std::pair<const char*, uint32_t> floats[] = {
        {"-0.0", 0x80000000},           {"quiet NaN with a payload", 0x7FC12345},
        {"signalling NaN", 0x7F800001}, {"negative NaN, all ones", 0xFFFFFFFF},
        {"smallest subnormal", 0x1},    {"largest negative subnormal", 0x807FFFFF},
        {"+infinity", 0x7F800000},      {"-infinity", 0xFF800000},
        {"largest float", 0x7F7FFFFF},
    };
    for (const auto& [name, bits] : floats) {
        for (int position = 0; position < 7; ++position) {
            SCOPED_TRACE(testing::Message() << name << " at float " << position);
            // Valid filler of position 1, 2, 3 and rotation 0, 0, 0, 1. One float is then
            // overwritten, and the full comparison below also catches damage to its neighbours.
            Words words = {{3, 7, 0x3F800000, 0x40000000, 0x40400000, 0, 0, 0, 0x3F800000}};
            words.word[2 + position] = bits;
            Bytes bytes = Encoded(FromWords(words));
            // Skips the two integers, 8 bytes, then 4 bytes per float: position 6, the last
            // rotation float, starts at byte 32.
            size_t at = 8 + 4 * position;
            // Checks the stored bytes as well as the round trip, low byte first: 0x7FC12345 must
            // appear as 45 23 C1 7F.
            EXPECT_THAT(Bytes(bytes.begin() + at, bytes.begin() + at + 4),
                        ElementsAreArray({static_cast<uint8_t>(bits), uint8_t(bits >> 8),
                                          uint8_t(bits >> 16), uint8_t(bits >> 24)}));
            EXPECT_THAT(ToWords(editor::save::DecodeRecord(bytes.data())).word,
                        ElementsAreArray(words.word));
        }
    }
    for (int32_t room : {-1, -2, INT32_MIN, INT32_MAX, 0}) {
        SCOPED_TRACE(room);
        PlacementRecord record = {{-1, room}, {{0, 0, 0}, {0, 0, 0, 1}}};
        Bytes bytes = Encoded(record);
        PlacementRecord decoded = editor::save::DecodeRecord(bytes.data());
        EXPECT_EQ(decoded.placement.roomKey, room);
        EXPECT_EQ(decoded.placement.modelIndex, -1);
    }
}

// Builds a record that passes judgement and differs by index. The model wraps at kModelCount, but
// the room key and position keep counting, so records sharing a model still differ. The index must
// not be negative, since % would then give a negative model.
PlacementRecord Usable(int index) {
    float f = static_cast<float>(index);
    return {{index % editor::kModelCount, 0x100 + index},
            {{f, -f, 2.0f + f}, {0.0f, 0.0f, 0.6f, 0.8f}}};
}

// A record with one of its seven numbers replaced.
PlacementRecord WithValue(int position, uint32_t bits) {
    // Positions 0 to 2 are the position and 3 to 6 the rotation. The rest comes from Usable(1), so
    // the replaced number alone decides the verdict.
    Words words = ToWords(Usable(1));
    words.word[2 + position] = bits;
    return FromWords(words);
}

TEST(SaveFormatTest, ARecordIsUsableWithACatalogueModelAndFiniteNumbersOnly) {
    struct Case {
        const char* name;
        PlacementRecord record;
        Verdict verdict;
    };
    std::vector<Case> cases = {
        {"model 0", Usable(0), Verdict::Taken},
        {"model 12", Usable(12), Verdict::Taken},
        {"model -1", {{-1, 5}, Usable(1).transform}, Verdict::BadModel},
        {"model 13", {{13, 5}, Usable(1).transform}, Verdict::BadModel},
        {"model INT32_MIN", {{INT32_MIN, 5}, Usable(1).transform}, Verdict::BadModel},
        {"-0.0 and subnormals are numbers", WithValue(3, 0x80000000), Verdict::Taken},
        {"a subnormal", WithValue(0, 0x1), Verdict::Taken},
    };
    // All four have every exponent bit set, which is what separates them from finite floats.
    const std::pair<const char*, uint32_t> nonFinite[] = {{"NaN", 0x7FC00000},
                                                          {"signalling NaN", 0x7F800001},
                                                          {"+inf", 0x7F800000},
                                                          {"-inf", 0xFF800000}};
    for (const auto& [name, bits] : nonFinite) {
        for (int position = 0; position < 7; ++position) {
            cases.push_back({name, WithValue(position, bits), Verdict::NonFinite});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is how many records are already taken. Zero and kTableRows - 1 are
        // the two ends of the range with room left, so the verdict must be the same at both.
        EXPECT_EQ(editor::save::Judge(c.record, 0), c.verdict);
        EXPECT_EQ(editor::save::Judge(c.record, editor::kTableRows - 1), c.verdict);
        // Once the table is full nothing more is read, usable or not.
        EXPECT_EQ(editor::save::Judge(c.record, editor::kTableRows), Verdict::PastLimit);
    }
}

// Joins the encoded records with no header or padding. The filler bytes after them make a partial
// record when tailBytes is between 1 and 35.
Bytes FileOf(const std::vector<PlacementRecord>& records, size_t tailBytes = 0) {
    Bytes bytes;
    for (const PlacementRecord& record : records) {
        Bytes one = Encoded(record);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    bytes.insert(bytes.end(), tailBytes, 0x5A);
    return bytes;
}

std::vector<PlacementRecord> UsableRecords(int count) {
    std::vector<PlacementRecord> records;
    for (int i = 0; i < count; ++i) records.push_back(Usable(i));
    return records;
}

// Verdicts written as runs: {Taken, 3} is three records taken in a row.
std::vector<Verdict> Runs(std::initializer_list<std::pair<Verdict, int>> runs) {
    std::vector<Verdict> verdicts;
    for (const auto& [verdict, count] : runs) verdicts.insert(verdicts.end(), count, verdict);
    return verdicts;
}

struct FileCase {
    const char* name;
    Bytes bytes;
    std::vector<Verdict> verdicts;
    // Kept apart from the verdict list so that TakenCount is checked against a handwritten number.
    int taken;
};

std::vector<FileCase> DamagedFiles() {
    std::vector<PlacementRecord> badModels = UsableRecords(3);
    badModels[0].placement.modelIndex = -1;
    badModels[2].placement.modelIndex = 13;

    // 110 records, five of them unusable before the hundredth: the hundred taken reach to the
    // 105th record, and the five after it are past the limit.
    std::vector<PlacementRecord> early = UsableRecords(110);
    // Unusable records use no table row. Between the bad indices 0, 17, 42, 76 and 98 lie 16, 24,
    // 33 and 21 usable ones, 94 in all; indices 99 to 104 supply the last six, leaving 105 to 109
    // past the limit.
    early[0].placement.modelIndex = -1;
    // Replaces the whole record with a variant of Usable(1), its z being NaN; index 76 likewise
    // gets -infinity as rotation z.
    early[17] = WithValue(2, 0x7FC00000);
    early[42].placement.modelIndex = 13;
    early[76] = WithValue(5, 0xFF800000);
    early[98].placement.modelIndex = 13;

    // Indices 0 to 99 fill the table, so the bad model at index 101 must be reported as PastLimit,
    // not BadModel.
    std::vector<PlacementRecord> lateBad = UsableRecords(102);
    lateBad[101].placement.modelIndex = 13;

    using V = Verdict;
    // An empty file gives no verdicts at all, while 35 bytes, one short of a record, give a single
    // Partial. A partial tail is reported even after the limit, as the seven extra bytes in the
    // early case show.
    return {
        {"an empty file", {}, {}, 0},
        {"shorter than a record", FileOf({}, 35), Runs({{V::Partial, 1}}), 0},
        {"a partial tail", FileOf(UsableRecords(2), 4), Runs({{V::Taken, 2}, {V::Partial, 1}}), 2},
        {"bad models around a good one", FileOf(badModels),
         Runs({{V::BadModel, 1}, {V::Taken, 1}, {V::BadModel, 1}}), 1},
        {"more than 100 usable records", FileOf(UsableRecords(103)),
         Runs({{V::Taken, 100}, {V::PastLimit, 3}}), 100},
        {"bad records before the 100th", FileOf(early, 7),
         Runs({{V::BadModel, 1},
               {V::Taken, 16},
               {V::NonFinite, 1},
               {V::Taken, 24},
               {V::BadModel, 1},
               {V::Taken, 33},
               {V::NonFinite, 1},
               {V::Taken, 21},
               {V::BadModel, 1},
               {V::Taken, 6},
               {V::PastLimit, 5},
               {V::Partial, 1}}),
         100},
        {"a bad record past the limit", FileOf(lateBad), Runs({{V::Taken, 100}, {V::PastLimit, 2}}),
         100},
    };
}

TEST(SaveFormatTest, DamagedFilesGetTheseVerdicts) {
    for (const FileCase& file : DamagedFiles()) {
        SCOPED_TRACE(file.name);
        std::vector<editor::save::JudgedRecord> judged =
            editor::save::JudgeFile(file.bytes.data(), file.bytes.size());
        std::vector<Verdict> verdicts;
        for (const auto& entry : judged) verdicts.push_back(entry.verdict);
        EXPECT_EQ(verdicts, file.verdicts);
        // The division drops a partial tail: 110 records and 7 bytes are 3967 bytes, giving 110.
        // Indexing judged by i relies on one entry per whole record, in file order.
        EXPECT_EQ(editor::save::TakenCount(judged), file.taken);
        // Every whole record comes back as the file holds it.
        for (size_t i = 0; i < file.bytes.size() / editor::save::kRecordBytes; ++i) {
            // Encoding again compares bytes, so records holding NaN can match too. Rejected and
            // past-limit records are included: judging must not alter or blank them.
            EXPECT_EQ(Encoded(judged[i].record),
                      Bytes(file.bytes.begin() + 36 * i, file.bytes.begin() + 36 * (i + 1)));
        }
    }
}

}  // namespace
