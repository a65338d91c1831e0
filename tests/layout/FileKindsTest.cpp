// The tool never takes a JSON text for a save or a save for a JSON text, and never writes its
// output over one of its inputs, by whatever name: it says which command to use, or where to
// write instead, and changes nothing.
#include "tests/layout/LayoutTest.h"

namespace layout_test {
namespace {

// The folder every case starts from: a save and a JSON text under telling names and under
// names that say nothing.
void MakeFiles() {
    WriteFile("save.bin", SmallSave());
    WriteFile("save", SmallSave());
    WriteFile("layout.json", kSmallJson);
    WriteFile("layout.txt", std::string("\xEF\xBB\xBF \r\n\t") + kSmallJson);  // marked, indented
    WriteFile("notes.txt", "a note");
}

struct WrongKind {
    const char* name;
    std::vector<std::string> args;
    const char* says;  // the command to use
};

std::vector<WrongKind> WrongKinds() {
    const char* fromJson = "`layout from-json layout";
    return {
        {"ShowOfJson", {"show", "layout.json"}, fromJson},
        {"CheckOfJson", {"check", "layout.json"}, fromJson},
        {"ToJsonOfJson", {"to-json", "layout.json", "-o", "out.json"}, fromJson},
        {"ToJsonOfIndentedJson", {"to-json", "layout.txt"}, fromJson},
        {"MapOfJson", {"map", "layout.json", "-o", "out.png"}, fromJson},
        {"MoveOfJson", {"move", "layout.json", "--by", "1", "0", "0"}, fromJson},
        {"MergeOfJson", {"merge", "save.bin", "layout.json", "-o", "out.bin"}, fromJson},
        {"FromJsonOfASave",
         {"from-json", "save.bin", "-o", "out.bin"},
         "`layout to-json save.bin`"},
        {"FromJsonOfAnUnnamedSave", {"from-json", "save", "-o", "out.bin"}, "`layout show save`"},
        {"FromJsonOfText", {"from-json", "notes.txt", "-o", "out.bin"}, "is no JSON text"},
    };
}

class WrongKindTest : public testing::TestWithParam<WrongKind> {
protected:
    InFolder folder_;
};

TEST_P(WrongKindTest, IsRefusedNamingTheCommandToUse) {
#if defined(_WIN32)
    if (GetParam().args[0] == "map") GTEST_SKIP() << "no map in this build";
#endif
    MakeFiles();
    std::vector<std::string> before = Listing(".");
    Outcome run = RunLayout(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Listing("."), before);
    EXPECT_EQ(ReadFile("save.bin"), SmallSave());
    EXPECT_EQ(ReadFile("layout.json"), kSmallJson);
}

INSTANTIATE_TEST_SUITE_P(Commands, WrongKindTest, testing::ValuesIn(WrongKinds()),
                         CaseName<WrongKind>);

// A JSON text is known by its first byte whatever its name, and a file named as JSON goes to the
// JSON reader, which says what is wrong with it.
TEST(FileKindTest, JsonIsKnownByItsTextAndANameOnlyAsksForTheJsonReader) {
    InFolder folder;
    MakeFiles();
    Outcome indented = RunLayout({"from-json", "layout.txt", "-o", "out.bin"});
    EXPECT_EQ(indented.status, 0) << indented.err;
    EXPECT_EQ(ReadFile("out.bin"), SaveOf({Record(3, -12, 10, -4, 3.25f)}));

    WriteFile("broken.json", SmallSave());
    Outcome broken = RunLayout({"from-json", "broken.json", "-o", "out.bin"});
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.err.find("broken.json:1: a NUL byte"), std::string::npos) << broken.err;
    // A save whose first record LOAD skips may begin with blanks, as long as no "{" or "["
    // follows them.
    WriteFile("odd.bin", SaveOf({Record(0x20202020, 0, 0, 0, 0)}) + SmallSave());
    EXPECT_EQ(RunLayout({"check", "odd.bin"}).status, 1);
}

// Every spelling of the input's own file as the output.
struct SameFile {
    const char* name;
    std::string output;
};

std::vector<SameFile> Spellings() {
    return {
        {"TheSameName", "in.bin"}, {"FromTheFolderItself", "./in.bin"},
            {"ThroughAFolderAndBack", "sub/../in.bin"},
            {"Absolute", ""},  // the folder's absolute path, found in the test
            {"AHardLink", "hard.bin"},
#if !defined(_WIN32)
            {"ASymbolicLink", "soft.bin"}, {"ALinkToALink", "softer.bin"},
#endif
    };
}

class SameFileTest : public testing::TestWithParam<SameFile> {
protected:
    void SetUp() override {
        WriteFile("in.bin", SmallSave());
        WriteFile("in.json", kSmallJson);
        WriteFile("other.bin", SmallSave());
        fs::create_directory("sub");
        fs::create_hard_link("in.bin", "hard.bin");
        fs::create_hard_link("in.json", "hard.json");
#if !defined(_WIN32)
        fs::create_symlink("in.bin", "soft.bin");
        fs::create_symlink("soft.bin", "softer.bin");
        fs::create_symlink("in.json", "soft.json");
        fs::create_symlink("soft.json", "softer.json");
#endif
    }

    // The spelling, for the file `in` + `extension`.
    std::string Output(const std::string& extension) const {
        std::string output = GetParam().output;
        if (output.empty()) return (fs::current_path() / ("in" + extension)).string();
        return output.substr(0, output.size() - 4) + extension;
    }

    InFolder folder_;
};

TEST_P(SameFileTest, IsRefusedAsTheOutputOfAnotherCommand) {
    std::vector<std::vector<std::string>> runs = {
        {"to-json", "in.bin", "-o", Output(".bin")},
        {"from-json", "in.json", "-o", Output(".json")},
        {"merge", "other.bin", "sub/../in.bin", "-o", Output(".bin")},
#if !defined(_WIN32)
        {"map", "in.bin", "-o", Output(".bin")},
#endif
    };
    for (const std::vector<std::string>& run : runs) {
        SCOPED_TRACE(run[0]);
        std::vector<std::string> before = Listing(".");
        Outcome outcome = RunLayout(run);
        EXPECT_EQ(outcome.status, 2) << outcome.out;
        EXPECT_NE(outcome.err.find("write to another file; nothing was written"), std::string::npos)
            << outcome.err;
        EXPECT_EQ(ReadFile("in.bin"), SmallSave());
        EXPECT_EQ(ReadFile("in.json"), kSmallJson);
        EXPECT_EQ(Listing("."), before);
    }
}

// `move` edits its save in place, and the output may name it in any way; a link stays a link.
TEST_P(SameFileTest, IsTakenByMoveWhichEditsInPlace) {
    Outcome run = RunLayout({"move", "in.bin", "--by", "1", "0", "0", "-o", Output(".bin")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(Output(".bin")), SaveOf({Record(2, 7, 2, 2, 3), Record(5, 7, 5, 5, 6)}));
#if !defined(_WIN32)
    EXPECT_TRUE(fs::is_symlink("soft.bin"));
    EXPECT_TRUE(fs::is_symlink("softer.bin"));
#endif
}

INSTANTIATE_TEST_SUITE_P(Spellings, SameFileTest, testing::ValuesIn(Spellings()),
                         CaseName<SameFile>);

}  // namespace
}  // namespace layout_test
