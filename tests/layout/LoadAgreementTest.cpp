// `show` and `check` against what LOAD really builds: each damaged file is loaded by the editor
// in the simulated host, and the props it built must be exactly the records the tool calls
// taken, in file order, with the count and the reasons the tool gives.
#include <algorithm>
#include <limits>

#include "editor/SaveFormat.h"
#include "tests/editor/EditorFixture.h"
#include "tests/layout/LayoutTest.h"
#include "tools/layout/Report.h"

namespace layout_test {
namespace {

using editor::save::Verdict;
using editor_test::kLoad;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Words Good(int index) {
    float f = static_cast<float>(index);
    return Record(index % 13, 0x100 + index, 1.5f + f, -2.25f - f, 10.0f + f, 0.0f, 0.0f, 0.6f,
                  0.8f);
}
Words WithModel(int index, int32_t model) {
    Words record = Good(index);
    record.model = model;
    return record;
}
Words WithValue(int index, int value, float bad) {
    Words record = Good(index);
    record.values[value] = Bits(bad);
    return record;
}
// A record wrong in two ways at once; the model is what LOAD looks at first.
Words WithModelAndValue(int index, int32_t model, int value, float bad) {
    Words record = WithValue(index, value, bad);
    record.model = model;
    return record;
}
std::vector<Words> Goods(int count) {
    std::vector<Words> records;
    for (int i = 0; i < count; ++i) records.push_back(Good(i));
    return records;
}

struct DamagedFile {
    const char* name;
    std::string bytes;
    std::vector<Verdict> verdicts;  // the tool's, one per entry
};

std::vector<Verdict> Repeat(Verdict verdict, size_t count) { return {count, verdict}; }
std::vector<Verdict> Then(std::vector<Verdict> first, const std::vector<Verdict>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The files the LOAD tests use, and a few more of the same kind.
std::vector<DamagedFile> DamagedFiles() {
    using enum Verdict;
    std::vector<DamagedFile> files = {
        {"Empty", "", {}},
        {"ShorterThanARecord", std::string(35, '\0'), {Partial}},
        {"FortyBytes", SaveOf({Good(3)}) + std::string("\x01\x02\x03\x04", 4), {Taken, Partial}},
        {"OnlyUnusableRecords", SaveOf({WithModel(0, 13), WithModel(1, 13)}), {BadModel, BadModel}},
        {"MoreThanAHundred", SaveOf(Goods(103)), Then(Repeat(Taken, 100), Repeat(PastLimit, 3))},
        {"AHundredExactly", SaveOf(Goods(100)), Repeat(Taken, 100)},
    };
    struct Bad {
        const char* name;
        Words record;
        Verdict verdict;
    };
    for (const Bad& bad : std::vector<Bad>{
             {"ModelBelowTheCatalogue", WithModel(5, -1), BadModel},
             {"ModelPastTheCatalogue", WithModel(5, 13), BadModel},
             {"ModelFarOut", WithModel(5, 0x7FFFFFFF), BadModel},
             {"NaNPosition", WithValue(5, 0, kNaN), NonFinite},
             {"InfiniteHeight", WithValue(5, 2, -kInfinity), NonFinite},
             {"NaNRotation", WithValue(5, 6, kNaN), NonFinite},
             {"InfiniteRotation", WithValue(5, 3, kInfinity), NonFinite},
             {"NaNWithAPayload", WithValue(5, 4, FromBits(0xFFC01234)), NonFinite},
             {"BadModelAndNaN", WithModelAndValue(5, 99, 1, kNaN), BadModel},
         }) {
        files.push_back(
            {bad.name, SaveOf({Good(1), bad.record, Good(2)}), {Taken, bad.verdict, Taken}});
    }
    // Unusable records before the 100th do not count towards the hundred: LOAD reads on.
    std::vector<Words> mixed = Goods(110);
    std::vector<Verdict> verdicts = Repeat(Taken, 110);
    for (int index : {3, 20, 50, 77, 98}) {
        mixed[index] = WithModel(index, 13 + index);
        verdicts[index] = BadModel;
    }
    for (size_t index = 105; index < 110; ++index) verdicts[index] = PastLimit;
    files.push_back({"UnusableBeforeTheHundredth", SaveOf(mixed), verdicts});
    // Past the hundredth prop even an unusable record is not read.
    std::vector<Words> full = Goods(100);
    full.push_back(WithModel(100, -7));
    files.push_back({"UnusableAfterTheHundredth", SaveOf(full) + "x",
                     Then(Repeat(Taken, 100), {PastLimit, Partial})});
    return files;
}

class LoadAgreementTest : public editor_test::EditorFixture,
                          public testing::WithParamInterface<DamagedFile> {
protected:
    void SetUp() override { SwitchOnWithMenu(); }

    // LOAD clicked in the editor; the props it built, as the table holds them.
    std::vector<editor::PlacementRecord> LoadInTheEditor() {
        size_t mark = Mark();
        ClickRow(kLoad);
        Tick();
        std::vector<editor::PlacementRecord> built;
        for (int row = 0; row <= editor.lastIndex; ++row) {
            built.push_back({editor.placements[row], editor.transforms[row]});
        }
        EXPECT_EQ(CallsNamed("CREATE_OBJECT", mark).size(), built.size());
        return built;
    }

    InFolder folder_;
};

// A line of `check`: the entry's label, then its reason.
bool HasVerdictLine(const std::string& text, const std::string& label, const std::string& reason) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, rest;
        words >> first >> std::ws;
        std::getline(words, rest);
        if (first == label && rest.rfind(reason, 0) == 0) return true;
    }
    return false;
}

void ExpectSameBits(const editor::PlacementRecord& built, const editor::PlacementRecord& taken) {
    uint8_t a[36], b[36];
    editor::save::EncodeRecord(built, a);
    editor::save::EncodeRecord(taken, b);
    EXPECT_EQ(std::memcmp(a, b, 36), 0);
}

TEST_P(LoadAgreementTest, ShowAndCheckSayWhatLoadBuilds) {
    const DamagedFile& file = GetParam();
    WriteFile(editor::save::kFileName, file.bytes);
    std::vector<editor::PlacementRecord> built = LoadInTheEditor();

    layout::SaveReader save;
    ASSERT_TRUE(save.Open(editor::save::kFileName));
    layout::SaveTally tally;
    std::vector<Verdict> verdicts;
    std::vector<editor::PlacementRecord> taken;
    ASSERT_TRUE(layout::Scan(save, tally, [&](uint64_t, const auto& entry) {
        verdicts.push_back(entry.verdict);
        if (entry.verdict == Verdict::Taken) taken.push_back(entry.record);
        return true;
    }));
    EXPECT_EQ(verdicts, file.verdicts);
    EXPECT_EQ(tally.taken, static_cast<int>(built.size()));
    ASSERT_EQ(taken.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameBits(built[i], taken[i]);
    }

    // The commands themselves: the count, each left record's reason, and the exit status.
    std::string count = "LOAD builds " + std::to_string(built.size()) +
                        (built.size() == 1 ? " prop from " : " props from ");
    Outcome check = RunLayout({"check", editor::save::kFileName});
    EXPECT_EQ(check.status, built.size() == verdicts.size() ? 0 : 1) << check.out;
    EXPECT_NE(check.out.find(count), std::string::npos) << check.out;
    Outcome show = RunLayout({"show", editor::save::kFileName});
    EXPECT_EQ(show.status, 0);
    EXPECT_NE(show.out.find(count), std::string::npos) << show.out;
    // The records past the 100th prop, every one after it, share one line.
    size_t past = std::count(verdicts.begin(), verdicts.end(), Verdict::PastLimit);
    for (size_t index = 0; index < verdicts.size(); ++index) {
        if (verdicts[index] == Verdict::Taken) continue;
        std::string reason = layout::VerdictText(verdicts[index]);
        std::string label = verdicts[index] == Verdict::Partial ? "-" : std::to_string(index);
        if (verdicts[index] == Verdict::PastLimit) {
            if (past > 1) label += ".." + std::to_string(index + past - 1);
            index += past - 1;
        }
        EXPECT_TRUE(HasVerdictLine(check.out, label, reason)) << label << ": " << check.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadAgreementTest, testing::ValuesIn(DamagedFiles()),
                         CaseName<DamagedFile>);

// Nothing LOAD could read: it builds nothing (saying so when a file is there), and the tool says
// it cannot read the file.
class UnreadableFileTest : public editor_test::EditorFixture,
                           public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { SwitchOnWithMenu(); }
    InFolder folder_;
};

TEST_P(UnreadableFileTest, LoadBuildsNothingAndCheckCannotRead) {
    if (std::string(GetParam()) == "folder") fs::create_directory(editor::save::kFileName);
    size_t mark = Mark();
    ClickRow(kLoad);
    Tick();
    EXPECT_EQ(editor.lastIndex, -1);
    EXPECT_THAT(CallsNamed("CREATE_OBJECT", mark), testing::IsEmpty());
    EXPECT_EQ(log.lines.size(), std::string(GetParam()) == "folder" ? 1u : 0u);
    log.lines.clear();
    for (const char* command : {"check", "show"}) {
        Outcome run = RunLayout({command, editor::save::kFileName});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE(run.err.find("cannot read ObjectSave.bin"), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFileTest, testing::Values("missing", "folder"));

}  // namespace
}  // namespace layout_test
