// history, restore and diff: the layouts that SAVE kept beside the save file, one put back as
// SAVE would write it (itself kept, so that it can be undone), and two saves compared prop by
// prop.
#include <regex>
#include <set>

#include "editor/SaveCopies.h"
#include "tests/layout/LayoutTest.h"

namespace layout_test {
namespace {

constexpr const char* kSave = "ObjectSave.bin";

// A SAVE of these records, as the editor makes it (keeping the file it replaces).
void Save(const std::vector<Words>& records) {
    std::string bytes = SaveOf(records);
    ASSERT_EQ(editor::save::SaveKeepingCopies(kSave, bytes.data(), bytes.size()),
              editor::save::SaveOutcome::Saved);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::vector<Words> kOne = {Record(1, 7, 10, 20, 1)};
const std::vector<Words> kTwo = {Record(1, 7, 10, 20, 1), Record(4, 7, -3, 5, 2)};
const std::vector<Words> kMoved = {Record(1, 7, 12, 20, 1), Record(4, 7, -3, 5, 2)};

class HistoryTest : public testing::Test {
protected:
    InFolder folder_;
};

// The layouts of the folder: the save file's, then each copy's; every one is different.
std::multiset<std::string> LayoutsHere() {
    std::multiset<std::string> layouts;
    for (const std::string& name : Listing(".")) {
        if (name == kSave || (name.rfind("ObjectSave.bin.", 0) == 0 && name.back() != 's')) {
            layouts.insert(ReadFile(name));
        }
    }
    return layouts;
}

TEST_F(HistoryTest, ListsTheKeptLayoutsNewestFirstAndHowTheSaveDiffers) {
    Save(kOne);
    Save(kTwo);
    Save(kMoved);
    Save({});
    WriteFile("ObjectSave.bin.9", "mine");  // no copy a save kept
    WriteFile("ObjectSave.bin.01", "mine too");
    Outcome run = RunLayout({"history"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0], "ObjectSave.bin in " + fs::current_path().string() + ": 0 props");
    const std::regex when("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
    const std::vector<std::pair<std::string, std::string>> copies = {
        {"ObjectSave.bin.3  ", "  2 props; the save file since: 2 removed"},
        {"ObjectSave.bin.2  ", "  2 props; the save file since: 2 removed"},
        {"ObjectSave.bin.1  ", "  1 prop; the save file since: 1 removed"},
    };
    for (size_t index = 0; index < copies.size(); ++index) {
        const std::string& line = lines[index + 1];
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind(copies[index].first, 0), 0u);
        EXPECT_NE(line.find(copies[index].second), std::string::npos);
        EXPECT_TRUE(std::regex_search(line, when));
    }
    EXPECT_EQ(lines[4], "not kept by SAVE, left as they are: ObjectSave.bin.9");

    // Another folder, named on the command line, and named in what history says; and one with
    // no save at all.
    fs::create_directory("elsewhere");
    run = RunLayout({"history", "elsewhere"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ObjectSave.bin in " + (fs::current_path() / "elsewhere").string() +
                           ": none (no file, or not readable)\nno layouts kept\n");
    run = RunLayout({"history", "missing"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot look in missing"), std::string::npos) << run.err;
}

// The testers' round: three layouts kept, the oldest put back, then the restore undone as it
// says. Each step keeps every layout there was (the save's and each copy's), and the undo
// brings the save back.
TEST_F(HistoryTest, ARestoreAndItsUndoLoseNoLayout) {
    Save(kOne);
    Save(kTwo);
    Save(kMoved);
    Save({Record(9, 1, 0, 0, 0)});
    const std::string now = ReadFile(kSave);
    const std::multiset<std::string> layouts = LayoutsHere();
    ASSERT_EQ(layouts.size(), 4u);

    Outcome run = RunLayout({"restore", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(kSave), SaveOf(kOne));
    EXPECT_EQ(run.out,
              "restored ObjectSave.bin.1 as ObjectSave.bin: 1 prop\n"
              "the layout it replaced is ObjectSave.bin.4 (layout restore 4 puts it back)\n"
              "ObjectSave.bin.1 went: ObjectSave.bin holds its layout now\n");
    EXPECT_EQ(LayoutsHere(), layouts);

    run = RunLayout({"restore", "4"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(kSave), now);
    EXPECT_EQ(LayoutsHere(), layouts);
    std::vector<uint32_t> kept;
    ASSERT_TRUE(editor::save::ListCopies(kSave, kept));
    EXPECT_EQ(kept, (std::vector<uint32_t>{2, 3, 5}));
    EXPECT_EQ(ReadFile("ObjectSave.bin.5"), SaveOf(kOne));
}

// A copy that is not kept (a player's file, a name no copy has, a kept copy grown past what a
// copy may be), a number that is no plain number, or a save that may not be replaced: nothing
// changes, and nothing is read whole.
TEST_F(HistoryTest, RestoreThatCannotBeDoneChangesNothing) {
    Save(kOne);
    Save(kTwo);
    Save(kMoved);
    WriteFile("ObjectSave.bin.7", SaveOf(kOne));
    fs::resize_file("ObjectSave.bin.2", uint64_t{1} << 30);  // sparse: takes no room
    std::vector<std::string> before = Listing(".");
    for (const char* number : {"7", "2"}) {
        Outcome run = RunLayout({"restore", number});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("ObjectSave.bin." + std::string(number) + " is no layout kept here"),
                  std::string::npos)
            << run.err;
    }
    for (const char* number : {"0x1", "01", "+1", "1.0", " 1", "0", "1000000000", "one", ""}) {
        Outcome run = RunLayout({"restore", number});
        EXPECT_EQ(run.status, 2) << number;
        EXPECT_NE(run.err.find("restore takes a copy's number"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Listing("."), before);

    fs::permissions(kSave, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Outcome run = RunLayout({"restore", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("it and its copies are as they were"), std::string::npos) << run.err;
    fs::permissions(kSave, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ReadFile(kSave), SaveOf(kMoved));
    EXPECT_EQ(Listing("."), before);

    // Putting back what the save holds already writes nothing.
    WriteFile(kSave, SaveOf(kOne));
    run = RunLayout({"restore", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("holds the layout of ObjectSave.bin.1 already"), std::string::npos);
    EXPECT_EQ(Listing("."), before);
}

// A restore that would lose the layout the save holds (too large for a copy) says so before and
// writes nothing; --let-go restores all the same.
TEST_F(HistoryTest, ARestoreThatWouldLoseALayoutSaysWhichFirst) {
    Save(kOne);
    Save(kTwo);
    std::vector<Words> many(120, Record(2, 0, 1, 1, 1));
    WriteFile(kSave, SaveOf(many));
    Outcome run = RunLayout({"restore", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("would let go of the layout ObjectSave.bin holds now"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(ReadFile(kSave) == SaveOf(many));
    run = RunLayout({"restore", "1", "--let-go"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(kSave), SaveOf(kOne));
    EXPECT_NE(run.err.find("kept no copy"), std::string::npos) << run.err;
}

// Every command that writes onto a save keeps the layout it replaces, as SAVE does.
struct WriterCase {
    const char* name;
    std::vector<std::string> args;
};

class SaveWriterTest : public HistoryTest, public testing::WithParamInterface<WriterCase> {};

TEST_P(SaveWriterTest, KeepsTheLayoutItReplaces) {
    WriteFile("layout.json", kSmallJson);
    WriteFile("other.bin", SaveOf(kOne));
    Save(kTwo);
    const std::string before = ReadFile(kSave);
    Outcome run = RunLayout(GetParam().args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadFile(kSave), before);
    EXPECT_EQ(ReadFile("ObjectSave.bin.1"), before);
    EXPECT_NE(run.out.find("; the layout it replaced is kept as ObjectSave.bin.1"),
              std::string::npos)
        << run.out;
    run = RunLayout({"history"});
    EXPECT_NE(run.out.find("ObjectSave.bin.1  "), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SaveWriterTest,
    testing::Values(WriterCase{"MoveInPlace", {"move", kSave, "--by", "1", "0", "0"}},
                    WriterCase{"MoveOnto",
                               {"move", "other.bin", "--by", "1", "0", "0", "-o", kSave}},
                    WriterCase{"FromJson", {"from-json", "layout.json", "-o", kSave}},
                    WriterCase{"Merge", {"merge", "other.bin", "other.bin", "-o", kSave}}),
    CaseName<WriterCase>);

// Two saves prop by prop: the exit status says whether they differ, each line what changed.
struct DiffCase {
    const char* name;
    std::vector<Words> before, after;
    std::vector<std::string> lines;  // what changed, then the summary
    int status;
};

class DiffTest : public HistoryTest, public testing::WithParamInterface<DiffCase> {};

TEST_P(DiffTest, SaysWhatChanged) {
    WriteFile("before.bin", SaveOf(GetParam().before));
    WriteFile("after.bin", SaveOf(GetParam().after));
    Outcome run = RunLayout({"diff", "before.bin", "after.bin"});
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), GetParam().lines);
}

constexpr float kHalf = 0.70710677f;

INSTANTIATE_TEST_SUITE_P(
    Saves, DiffTest,
    testing::Values(
        DiffCase{"TheSameProps",
                 kTwo,
                 {kTwo[1], kTwo[0]},  // another order is the same layout
                 {"after.bin against before.bin: the same props; 2 props unchanged"},
                 0},
        // Within the tolerance, and a rotation written the other way round (-q).
        DiffCase{"WithinTheTolerance",
                 {Record(2, 1, 5, 5, 5, 0, 0, kHalf, kHalf)},
                 {Record(2, 1, 5.005f, 5, 5, 0, 0, -kHalf, -kHalf)},
                 {"after.bin against before.bin: the same props; 1 prop unchanged"},
                 0},
        DiffCase{"MovedAddedRemoved",
                 {Record(1, 7, 10, 20, 1), Record(4, 7, -3, 5, 2), Record(9, 7, 0, 0, 0)},
                 {Record(4, 7, -3, 5, 2), Record(1, 7, 12, 20, 1), Record(6, 7, 1, 1, 1)},
                 {"moved     model 1 from (10, 20, 1) to (12, 20, 1) (record 0, then 1)",
                  "removed   model 9 at (0, 0, 0) (record 2)",
                  "added     model 6 at (1, 1, 1) (record 2)",
                  "after.bin against before.bin: 1 added, 1 removed, 1 moved; 1 prop unchanged"},
                 1},
        DiffCase{"TurnedAndInAnotherRoom",
                 {Record(3, 1, 1, 1, 1), Record(5, 1, 2, 2, 2)},
                 {Record(3, 1, 1, 1, 1, 0, 0, kHalf, kHalf), Record(5, -2, 2, 2, 2)},
                 {"turned    model 3 at (1, 1, 1) (record 0, then 0)",
                  "room      model 5 at (2, 2, 2), room 1 to -2 (record 1, then 1)",
                  "after.bin against before.bin: 1 turned, 1 in another room; 0 props unchanged"},
                 1},
        // A prop that moved and turned (and changed rooms) is said to have done each.
        DiffCase{"MovedAndTurned",
                 {Record(3, 1, 1, 1, 1), Record(5, 1, 2, 2, 2), Record(6, 1, 3, 3, 3)},
                 {Record(3, 1, 4, 1, 1, 0, 0, kHalf, kHalf), Record(5, 1, 2, 5, 2),
                  Record(6, 7, 3, 3, 9, 0, 0, kHalf, kHalf)},
                 {"moved     model 3 from (1, 1, 1) to (4, 1, 1), turned (record 0, then 0)",
                  "moved     model 5 from (2, 2, 2) to (2, 5, 2) (record 1, then 1)",
                  "moved     model 6 from (3, 3, 3) to (3, 3, 9), turned, room 1 to 7 (record 2, "
                  "then 2)",
                  "after.bin against before.bin: 1 moved, 1 moved and turned, 1 moved, turned "
                  "and in another room; 0 props unchanged"},
                 1},
        // Two props of one model that both moved: each pairs with the nearest, the one that
        // stayed is found first.
        DiffCase{"NearestFirst",
                 {Record(0, 0, 0, 0, 0), Record(0, 0, 10, 0, 0), Record(0, 0, 20, 0, 0)},
                 {Record(0, 0, 21, 0, 0), Record(0, 0, 0, 0, 0), Record(0, 0, 11, 0, 0)},
                 {"moved     model 0 from (10, 0, 0) to (11, 0, 0) (record 1, then 2)",
                  "moved     model 0 from (20, 0, 0) to (21, 0, 0) (record 2, then 0)",
                  "after.bin against before.bin: 2 moved; 1 prop unchanged"},
                 1},
        // What LOAD leaves is no prop: a bad model on one side is no difference.
        DiffCase{"OnlyWhatLoadBuilds",
                 {Record(2, 0, 1, 1, 1), Record(13, 0, 5, 5, 5)},
                 {Record(2, 0, 1, 1, 1)},
                 {"after.bin against before.bin: the same props; 1 prop unchanged"},
                 0}),
    CaseName<DiffCase>);

TEST_F(HistoryTest, DiffTakesAToleranceAndRefusesWhatItCannotRead) {
    WriteFile("a.bin", SaveOf({Record(1, 0, 0, 0, 0)}));
    WriteFile("b.bin", SaveOf({Record(1, 0, 0.5f, 0, 0)}));
    EXPECT_EQ(RunLayout({"diff", "a.bin", "b.bin"}).status, 1);
    EXPECT_EQ(RunLayout({"diff", "a.bin", "b.bin", "--tolerance", "0.5"}).status, 0);
    EXPECT_EQ(RunLayout({"diff", "a.bin", "b.bin", "--tolerance", "0.49"}).status, 1);
    EXPECT_EQ(RunLayout({"diff", "a.bin", "b.bin", "--tolerance", "-1"}).status, 2);
    Outcome run = RunLayout({"diff", "a.bin", "missing.bin"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot read missing.bin"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace layout_test
