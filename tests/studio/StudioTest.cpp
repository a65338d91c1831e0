// The studio's model: what it opens and refuses, what its saves hold, and its edits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "editor/EditingAngles.h"
#include "editor/SaveFormat.h"
#include "tools/studio/Studio.h"
#include "tools/studio/Surface.h"

namespace {

using editor::PlacementRecord;
using studio::Records;
using studio::Studio;

// The rotation is the identity quaternion in x, y, z, w order, so a prop starts unturned and a
// test can read any turn straight from the result.
PlacementRecord Prop(int model, float x, float y, float z = 10.0f) {
    return {{model, 7}, {{x, y, z}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

// The tail goes on as raw bytes behind the encoded records, so one shorter than a record leaves a
// partial record at the end of the file.
std::string Save(const Records& records, std::string tail = "") {
    studio::Bytes bytes = editor::save::EncodeRecords(records);
    return std::string(bytes.begin(), bytes.end()) + tail;
}

Records Decoded(const studio::Bytes& bytes) {
    return editor::save::DecodeRecords(bytes.data(), bytes.size());
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different, and a NaN equals itself when its
// bits do.
bool SameBits(const PlacementRecord& a, const PlacementRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. The file name given here is the one later checks of name() and
// DiffText() expect.
Studio Opened(const Records& records) {
    Studio studio;
    studio::Outcome outcome = studio.Open("ObjectSave.bin", Save(records));
    EXPECT_TRUE(outcome.done) << outcome.message;
    return studio;
}

// Records LOAD skips are listed with `check`'s reasons, are in no prop, and no save holds them.
TEST(StudioTest, RecordsLoadSkipsAreLeftOutWithTheirReasonAndNeverSaved) {
    // The catalogue's indices run from 0 to 12, so 13 is the first bad one.
    PlacementRecord badModel = Prop(13, 1, 1), notFinite = Prop(2, 2, 2);
    // One NaN among the rotation's four numbers is enough to have the whole record skipped.
    notFinite.transform.rotation[2] = std::nanf("");
    Studio studio;
    studio::Outcome outcome = studio.Open(
        "ObjectSave.bin", Save({Prop(0, 0, 0), badModel, notFinite, Prop(3, 3, 3)}, "tail"));
    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_NE(outcome.message.find("LOAD builds 2 props from 4 records"), std::string::npos);
    ASSERT_EQ(studio.layout().size(), 2u);
    // Two skipped records and the four bytes of "tail" make three entries, although the message
    // above counts only the four whole records.
    ASSERT_EQ(studio.leftOut().size(), 3u);
    // Records are counted from 0 in the file as it was read, so the bad model, second in the file,
    // is record 1.
    EXPECT_EQ(studio.leftOut()[0].record, 1u);
    EXPECT_EQ(studio.leftOut()[0].reason, "skipped: bad model index (13)");
    EXPECT_EQ(studio.leftOut()[1].reason, "skipped: non-finite number");
    EXPECT_EQ(studio.leftOut()[2].reason, "not read: partial record (4 bytes)");
    EXPECT_NE(studio.CheckText().find("  1  skipped: bad model index (13)"), std::string::npos)
        << studio.CheckText();
    studio::Bytes saved = studio.SaveBytes();
    // The exact size shows that the tail is gone as well as the two skipped records.
    ASSERT_EQ(saved.size(), 2 * editor::save::kRecordBytes);
    for (const auto& entry : editor::save::JudgeFile(saved.data(), saved.size())) {
        EXPECT_EQ(entry.verdict, editor::save::Verdict::Taken);
    }
}

// The layout may hold more props than LOAD builds; a save holds the first hundred, at the limit
// and past it, and the page's list marks the props past the hundredth as LOAD leaves them.
TEST(StudioTest, ASaveHoldsTheFirstHundredProps) {
    for (int count : {99, 100, 101, 130}) {
        Records records;
        // The remainder keeps each model index within 0 to 12, and x = i makes each record
        // different, so the comparison of the last saved record can tell which prop it was.
        for (int i = 0; i < count; ++i) records.push_back(Prop(i % 13, float(i), 0));
        Studio studio = Opened(records);
        EXPECT_EQ(studio.layout().size(), size_t(count));
        EXPECT_EQ(studio.PropsPastLimit(), size_t(std::max(0, count - 100)));
        Records saved = Decoded(studio.SaveBytes());
        ASSERT_EQ(saved.size(), size_t(std::min(count, 100)));
        // With 130 props the save's last record must be records[99]: the first hundred are kept,
        // not the last.
        EXPECT_TRUE(SameBits(saved.back(), records[saved.size() - 1]));

        nlohmann::json state = nlohmann::json::parse(studio::StateJson(studio));
        ASSERT_EQ(state["props"].size(), size_t(count));
        EXPECT_EQ(state["pastLimit"], std::max(0, count - 100));
        for (int index : {98, 99, 100, count - 1}) {
            if (index >= count) continue;
            const nlohmann::json& prop = state["props"][index];
            // Indices count from 0, so 99 is the hundredth prop and still taken, while 100 is the
            // first one left.
            EXPECT_EQ(prop["taken"], index < 100) << index;
            EXPECT_EQ(prop["verdict"], index < 100 ? "taken" : "not read: past the 100th prop")
                << index;
        }
    }
}

// A file the studio refuses leaves what was open as it was.
TEST(StudioTest, ARefusedFileLeavesTheOpenLayout) {
    Studio studio = Opened({Prop(1, 5, 5)});
    struct Case {
        const char* name;
        std::string content;
        const char* says;
    } cases[] = {
        {"layout.json", "{\"version\": 1,\n \"records\": [{\"model\": 13}]}",
         "layout.json:2: records[0].model: model index 13 names no catalogue model"},
        {"layout.json", "{\"version\": 1,\n \"records\": [", "layout.json:2: "},
        {"notes.json", "just words", "notes.json:1: "},
        {"photo.png", std::string(72, '\x89'), "photo.png is no layout: LOAD builds 0 props"},
        {"ObjectSave.bin", std::string(20, '\0'), "20 bytes of a partial record"},
        {"huge.bin", std::string(studio::kLargestFile + 1, '\0'), "1048577 bytes (29127 records"},
    };
    // A record is 36 bytes. The 72 bytes of photo.png are therefore two whole records, refused for
    // what they hold, while 20 bytes are less than one. The huge file, one byte over the limit,
    // has 1048577 / 36 = 29127 whole records.
    for (const Case& c : cases) {
        studio::Outcome outcome = studio.Open(c.name, c.content);
        EXPECT_FALSE(outcome.done) << c.name;
        EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find("; nothing was opened"), std::string::npos)
            << outcome.message;
        ASSERT_EQ(studio.layout().size(), 1u);
        // The name must stay with the layout: a refused file's name here would label the old props
        // as coming from it.
        EXPECT_EQ(studio.name(), "ObjectSave.bin");
    }
    studio::Outcome empty = studio.Open("ObjectSave.bin", "");
    EXPECT_TRUE(empty.done) << "an empty save is an empty layout: " << empty.message;
}

// The name ends in .txt, which must not keep the JSON content from being read as a layout.
TEST(StudioTest, AJsonLayoutOpensAsItsRecords) {
    Studio studio;
    studio::Outcome outcome = studio.Open(
        "mine.txt",
        "{\"version\": 1, \"records\": [{\"model\": 3, \"room\": -12, \"position\": {\"x\": 10, "
        "\"y\": -4, \"z\": 3.25}, \"rotation\": {\"x\": 0, \"y\": 0, \"z\": 0.38268343, \"w\": "
        "0.9238795}}]}");
    ASSERT_TRUE(outcome.done) << outcome.message;
    ASSERT_EQ(studio.layout().size(), 1u);
    EXPECT_EQ(studio.layout()[0].placement.roomKey, -12);
    // The number must come back in its short form; printed as a widened double it would carry
    // further digits after 0.38268343.
    EXPECT_NE(studio.SaveJson().find("\"z\": 0.38268343"), std::string::npos) << studio.SaveJson();
}

// An edit that would make a prop one LOAD skips, or names no prop, changes nothing.
TEST(StudioTest, AnEditLoadWouldRefuseChangesNothing) {
    // The first prop sits close to the largest float, about 3.4e38, so a move by another 3e38
    // overflows although the step itself fits in a float. A step of 1e39 does not fit at all.
    Studio studio = Opened({Prop(1, 3e38f, 0), Prop(2, 0, 0)});
    studio::Bytes before = studio.LayoutBytes();
    // The edits run in order while this array is built, so each comparison in the loop below sees
    // the layout after the last of them. Among them are an index just past the end, a prop named
    // twice, and a room key of 2147483648, one more than a signed 32-bit number holds.
    struct Case {
        studio::Outcome outcome;
        const char* says;
    } cases[] = {
        {studio.MoveBy({0}, 3e38, 0, 0), "would leave the range"},
        {studio.MoveBy({0, 1}, 1e39, 0, 0), "single-precision"},
        {studio.MoveBy({}, 1, 0, 0), "no prop is selected"},
        {studio.MoveBy({2}, 1, 0, 0), "names no prop 2"},
        {studio.MoveBy({1, 1}, 1, 0, 0), "names no prop 1"},
        {studio.Turn({-1}, 90, false), "names no prop -1"},
        {studio.SnapPositions({1}, 0), "above 0"},
        {studio.SnapAngles({1}, -15), "above 0"},
        {studio.Add(13, 0, 0, 0, 0), "names no catalogue model"},
        {studio.Add(0, int64_t{1} << 31, 0, 0, 0), "32-bit"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.outcome.done);
        EXPECT_NE(c.outcome.message.find(c.says), std::string::npos) << c.outcome.message;
        EXPECT_EQ(studio.LayoutBytes(), before) << c.outcome.message;
    }
}

TEST(StudioTest, TurningEachAboutItselfKeepsThePositions) {
    Studio studio = Opened({Prop(1, 3, 4), Prop(2, -8, 2)});
    // The last argument chooses the centre: true turns each prop about its own position, false
    // turns the selection about its common middle.
    ASSERT_TRUE(studio.Turn({0, 1}, 90, true).done);
    for (int i = 0; i < 2; ++i) {
        const PlacementRecord& turned = studio.layout()[i];
        EXPECT_EQ(turned.transform.position[0], i == 0 ? 3.0f : -8.0f);
        // A quarter turn about z has the z component sin(45°), which is the square root of one
        // half.
        EXPECT_NEAR(turned.transform.rotation[2], std::sqrt(0.5f), 1e-6f);
    }
    // Prop 0 lies (5.5, 1) from the middle; a quarter turn makes that (-1, 5.5), which added to
    // (-2.5, 3) gives the position expected below.
    ASSERT_TRUE(studio.Turn({0, 1}, 90, false).done);
    // About the middle (-2.5, 3): (3, 4) goes to (-3.5, 8.5).
    EXPECT_NEAR(studio.layout()[0].transform.position[0], -3.5f, 1e-5f);
    EXPECT_NEAR(studio.layout()[0].transform.position[1], 8.5f, 1e-5f);
}

// Snapped angles give the rotation the editor builds of them; the height stays on a grid snap.
TEST(StudioTest, SnappingGivesTheEditorsRotationAndKeepsTheHeight) {
    Studio studio = Opened({Prop(1, 3.4f, -2.6f, 10.3f)});
    ASSERT_TRUE(studio.Turn({0}, 44, true).done);
    // 44 / 15 is about 2.93, which rounds to 3 steps, or 45 degrees.
    ASSERT_TRUE(studio.SnapAngles({0}, 15).done);
    float expected[4];
    editor::QuaternionFromAngles(0.0f, 0.0f, static_cast<float>(45 * M_PI / 180), expected);
    // Compared exactly, not nearly: the snapped rotation must have the same values as the one the
    // editor's own function builds from 45 degrees in radians.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(studio.layout()[0].transform.rotation[i], expected[i]);
    // On a grid of 2, 3.4 is 1.7 steps and goes to 4, and -2.6 is -1.3 steps and goes to -2. A
    // height of 10.3 would become 10 if it were snapped too.
    ASSERT_TRUE(studio.SnapPositions({0}, 2).done);
    EXPECT_EQ(studio.layout()[0].transform.position[0], 4.0f);
    EXPECT_EQ(studio.layout()[0].transform.position[1], -2.0f);
    EXPECT_EQ(studio.layout()[0].transform.position[2], 10.3f);
}

TEST(StudioTest, DuplicatesDeletesAndAddsUpToTheStudiosLimit) {
    Studio studio = Opened({Prop(1, 0, 0), Prop(2, 5, 5)});
    studio::Selection copies;
    // The selection is given as 1, 0, and the copies follow that order: prop 2 is the copy of prop
    // 1, moved from x = 5 to 6, and prop 3 is the copy of prop 0, with model 1.
    ASSERT_TRUE(studio.Duplicate({1, 0}, 1, 1, copies).done);
    EXPECT_EQ(copies, (studio::Selection{2, 3}));
    EXPECT_EQ(studio.layout()[2].transform.position[0], 6.0f);
    EXPECT_EQ(studio.layout()[3].placement.modelIndex, 1);
    // The models are now 1, 2, 2, 1; without props 0 and 2 they are 2, 1.
    ASSERT_TRUE(studio.Delete({0, 2}).done);
    ASSERT_EQ(studio.layout().size(), 2u);
    EXPECT_EQ(studio.layout()[0].placement.modelIndex, 2);
    while (studio.layout().size() < studio::kMostProps) {
        // ASSERT also ends the loop: if an add were refused early, the size would stop growing and
        // the condition would stay true.
        ASSERT_TRUE(studio.Add(12, -5, 1, 2, 3).done);
    }
    // At the limit, adding and duplicating are both refused, and the size below must not have gone
    // past it.
    EXPECT_FALSE(studio.Add(12, -5, 1, 2, 3).done);
    EXPECT_FALSE(studio.Duplicate({0}, 1, 1, copies).done);
    EXPECT_EQ(studio.layout().size(), studio::kMostProps);
    // The last prop came from Add, which takes no rotation, so its w of 1 is the one Add gives.
    EXPECT_EQ(studio.layout().back().transform.rotation[3], 1.0f);
}

TEST(StudioTest, TheDiffSaysWhatChangedAgainstTheFileOpened) {
    Studio studio = Opened({Prop(1, 0, 0), Prop(2, 5, 5)});
    EXPECT_EQ(studio.DiffText(),
              "the save against ObjectSave.bin: the same props; 2 props unchanged\n");
    EXPECT_TRUE(studio.Unchanged());
    ASSERT_TRUE(studio.MoveBy({1}, 1, 0, 0).done);
    EXPECT_FALSE(studio.Unchanged());
    EXPECT_NE(studio.DiffText().find("moved     model 2 from (5, 5, 10) to (6, 5, 10)"),
              std::string::npos)
        << studio.DiffText();
    EXPECT_NE(studio.DiffText().find(": 1 moved; 1 prop unchanged"), std::string::npos);
    studio::Bytes moved = studio.LayoutBytes();
    ASSERT_TRUE(studio.Delete({0}).done);
    // The bytes taken after the move and before the delete must bring back both props, the moved
    // one at its new place.
    studio.RestoreLayout(moved.data(), moved.size());
    EXPECT_EQ(studio.LayoutBytes(), moved);
}

// The page's requests are JSON; whatever it sends, a wrong one is refused, never obeyed.
TEST(StudioTest, TheSurfaceRefusesRequestsItCannotRead) {
    Studio studio = Opened({Prop(1, 0, 0)});
    // These fail at different depths: no JSON, no object, an edit that is no string, an unknown
    // edit, props that are no list, a number sent as text, and a fractional model index.
    for (const char* request : {"", "[]", "{\"edit\": 5}", "{\"edit\": \"explode\"}",
                                "{\"edit\": \"moveBy\", \"props\": \"all\", \"x\": 1}",
                                "{\"edit\": \"moveBy\", \"props\": [0], \"x\": \"1\"}",
                                "{\"edit\": \"add\", \"model\": 1.5, \"room\": 0}"}) {
        std::string answer = studio::Edit(studio, request);
        EXPECT_NE(answer.find("\"done\":false"), std::string::npos) << request << " " << answer;
    }
    // Two of the refused requests asked for a move by 1, so an x still at 0 shows that neither was
    // carried out in part.
    EXPECT_EQ(studio.layout()[0].transform.position[0], 0.0f);
    // The same kind of request with its fields well formed goes through, so the refusals above
    // come from their form and not from the edit.
    std::string moved = studio::Edit(studio,
                                     "{\"edit\": \"moveBy\", \"props\": [0], \"x\": 2, "
                                     "\"y\": 0, \"z\": 0}");
    EXPECT_NE(moved.find("\"done\":true"), std::string::npos) << moved;
    // A third argument of 0 must still give an answer, with an empty list of x lines.
    EXPECT_NE(studio::MapGridJson(0, 0, 0, 100, 100).find("\"x\": []"), std::string::npos);
    EXPECT_NE(studio::MapGridJson(0, 0, 10, 640, 480).find("\"label\""), std::string::npos);
}

}  // namespace
