// history, restore and diff: the layouts that SAVE kept beside the save file, one put back as
// SAVE would write it (itself kept, so that it can be undone), and two saves compared prop by
// prop.
#include <regex>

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

TEST_F(HistoryTest, ListsTheKeptLayoutsNewestFirstAndHowTheSaveDiffers) {
    Save(kOne);
    Save(kTwo);
    Save(kMoved);
    Save({});
    Outcome run = RunLayout({"history"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "ObjectSave.bin: 0 props");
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

    // Another folder, named on the command line; and one with no save at all.
    fs::create_directory("elsewhere");
    run = RunLayout({"history", "elsewhere"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ObjectSave.bin: none (no file, or not readable)\nno layouts kept\n");
    EXPECT_EQ(RunLayout({"history", "missing"}).status, 2);
}

TEST_F(HistoryTest, RestorePutsACopyBackAndKeepsTheSaveSoThatItCanBeUndone) {
    Save(kTwo);
    Save({});  // the accident: CLEAR, then SAVE
    ASSERT_EQ(ReadFile("ObjectSave.bin.1"), SaveOf(kTwo));

    Outcome run = RunLayout({"restore", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(kSave), SaveOf(kTwo));
    EXPECT_EQ(run.out,
              "restored ObjectSave.bin.1 as ObjectSave.bin: 2 props\n"
              "the layout it replaced is ObjectSave.bin.2 (layout restore 2 puts it back)\n");
    EXPECT_EQ(ReadFile("ObjectSave.bin.2"), "");

    run = RunLayout({"restore", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(kSave), "");
    EXPECT_EQ(ReadFile("ObjectSave.bin.3"), SaveOf(kTwo));

    // Putting back what the save holds already writes nothing.
    run = RunLayout({"restore", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("holds the layout of ObjectSave.bin.2 already"), std::string::npos);
    EXPECT_EQ(Listing("."), (std::vector<std::string>{"ObjectSave.bin", "ObjectSave.bin.1",
                                                      "ObjectSave.bin.2", "ObjectSave.bin.3"}));
}

// A copy that is not there, or a save that may not be replaced: nothing changes.
TEST_F(HistoryTest, RestoreThatCannotBeDoneChangesNothing) {
    Save(kOne);
    Save(kTwo);
    std::vector<std::string> before = Listing(".");
    Outcome run = RunLayout({"restore", "7"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no readable ObjectSave.bin.7"), std::string::npos) << run.err;
    EXPECT_EQ(RunLayout({"restore", "0"}).status, 2);

    fs::permissions(kSave, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    run = RunLayout({"restore", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("it and its copies are as they were"), std::string::npos) << run.err;
    fs::permissions(kSave, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ReadFile(kSave), SaveOf(kTwo));
    EXPECT_EQ(Listing("."), before);
}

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
                 {Record(3, 1, 1, 1, 1, 0, 0, kHalf, kHalf), Record(5, 2, 2, 2, 2)},
                 {"turned    model 3 at (1, 1, 1) (record 0, then 0)",
                  "room      model 5 at (2, 2, 2), room 1 to 2 (record 1, then 1)",
                  "after.bin against before.bin: 1 turned, 1 in another room; 0 props unchanged"},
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
