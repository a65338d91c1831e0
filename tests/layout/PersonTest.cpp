// The tool as a person types it, or starts it from Explorer: a slip of a command's name is
// answered with the command meant, a save alone is shown (what a file dropped on layout.exe
// sends), `layout` alone and --version say what the tool is, a name without the extension
// Explorer hides names the file that is there, a window of the tool's own waits for a key before
// it closes, and every command shows a room key the same way.
#include "tests/layout/LayoutTest.h"

namespace layout_test {
namespace {

class PersonTest : public testing::Test {
protected:
    PersonTest() { WriteFile("ObjectSave.bin", SmallSave()); }
    InFolder folder_;
};

struct Slip {
    const char* name;
    std::vector<std::string> args;
    const char* said;  // on standard error
};

class SlipTest : public testing::TestWithParam<Slip> {
protected:
    SlipTest() { WriteFile("in.bin", SmallSave()); }
    InFolder folder_;
};

TEST_P(SlipTest, NamesTheCommandMeantAndWritesNothing) {
    Outcome run = RunLayout(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("A subcommand is required"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Listing("."), std::vector<std::string>{"in.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlipTest,
    testing::Values(
        Slip{
            "TwoLettersSwapped", {"shwo", "in.bin"}, "no command \"shwo\"; did you mean \"show\"?"},
        Slip{"InCapitals", {"Show", "in.bin"}, "did you mean \"show\"?"},
        Slip{"ALetterLeftOut", {"tojson", "in.bin", "-o", "x.json"}, "did you mean \"to-json\"?"},
        Slip{"ALetterTooMany", {"checkk", "in.bin"}, "did you mean \"check\"?"},
        Slip{"AloneAndNoFile", {"rendr"}, "did you mean \"render\"?"},
        Slip{"TiedBetweenTwo", {"maov", "in.bin"}, "did you mean \"move\" or \"map\"?"},
        Slip{"NothingNear", {"xyzzy", "in.bin"}, "no command \"xyzzy\" (layout --help lists them)"},
        // A letter alone is a slip of none: every command would be as near.
        Slip{"ALetterAlone", {"x", "in.bin"}, "no command \"x\" (layout --help lists"},
        // Alone and no file: taken for the save to show, which says what is missing.
        Slip{"AloneNeitherCommandNorFile", {"nothing-here"}, "cannot read nothing-here"}),
    CaseName<Slip>);

TEST_F(PersonTest, ASaveAloneIsShownAsExplorerHandsOverAFileDroppedOnTheTool) {
    Outcome shown = RunLayout({"show", "ObjectSave.bin"});
    for (const std::string& path :
         {std::string("ObjectSave.bin"), (fs::current_path() / "ObjectSave.bin").string()}) {
        Outcome alone = RunLayout({path});
        EXPECT_EQ(alone.status, 0) << alone.err;
        EXPECT_NE(alone.out.find("LOAD builds 2 props from 2 records."), std::string::npos)
            << alone.out;
        EXPECT_EQ(alone.out.substr(alone.out.find('\n')), shown.out.substr(shown.out.find('\n')));
    }
}

TEST_F(PersonTest, AloneItListsTheCommandsAndVersionSaysWhichItIs) {
    Outcome help = RunLayout({});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"show", "check", "to-json", "from-json", "merge", "move", "map",
                                "render", "history", "restore", "diff"}) {
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos)
            << command << " is missing from:\n"
            << help.out;
    }
    EXPECT_NE(help.out.find("layout show ObjectSave.bin"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("Press a key"), std::string::npos) << "a terminal stays open";
    EXPECT_EQ(help.err, "");

    Outcome version = RunLayout({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.find(std::string("layout ") + TESSAL_VERSION), 0u) << version.out;
}

// Started from Explorer, in a console window of its own: what it says stays until a key.
TEST_F(PersonTest, InAWindowOfItsOwnItWaitsForAKeyAfterSayingItAll) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{}, std::vector<std::string>{"ObjectSave.bin"}}) {
        int waits = 0;
        layout::Launch launch{true, [&] { ++waits; }};
        Outcome run = RunLayout(args, launch);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(waits, 1);
        std::string last = "\nPress a key to close this window.\n";
        ASSERT_GE(run.out.size(), last.size());
        EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last) << run.out;
        EXPECT_GT(run.out.size(), last.size() + 100) << "it said what it does first";
    }
}

struct ConsoleCase {
    const char* name;
    unsigned long processes;
    bool readsTheConsole;
    bool own;
};

class OwnConsoleTest : public testing::TestWithParam<ConsoleCase> {};

TEST_P(OwnConsoleTest, IsTheOnlyProcessOnItReadingItsKeys) {
    EXPECT_EQ(layout::OwnsItsConsole(GetParam().processes, GetParam().readsTheConsole),
              GetParam().own);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnConsoleTest,
                         testing::Values(ConsoleCase{"StartedFromExplorer", 1, true, true},
                                         ConsoleCase{"FromACommandPrompt", 2, true, false},
                                         ConsoleCase{"NoConsoleAtAll", 0, false, false},
                                         ConsoleCase{"AloneButItsInputRedirected", 1, false,
                                                     false}),
                         CaseName<ConsoleCase>);

TEST_F(PersonTest, ANameWithoutTheExtensionExplorerHidesNamesTheFileThatIsThere) {
    WriteFile("layout.json", kSmallJson);
    WriteFile("ObjectSave.bin.1", SmallSave());  // a kept copy: its extension is no hidden one
    Outcome show = RunLayout({"show", "ObjectSave"});
    EXPECT_EQ(show.status, 2);
    EXPECT_NE(show.err.find("there is no such file, but there is ObjectSave.bin "),
              std::string::npos)
        << show.err;
    Outcome fromJson = RunLayout({"from-json", "layout", "-o", "new.bin"});
    EXPECT_EQ(fromJson.status, 2);
    EXPECT_NE(fromJson.err.find("but there is layout.json "), std::string::npos) << fromJson.err;
    Outcome none = RunLayout({"show", "Missing"});
    EXPECT_NE(none.err.find("cannot read Missing (missing"), std::string::npos) << none.err;
    EXPECT_EQ(Listing("."),
              (std::vector<std::string>{"ObjectSave.bin", "ObjectSave.bin.1", "layout.json"}));
}

// A room key is the signed number the record holds, in show, diff and the JSON form alike.
TEST_F(PersonTest, EveryCommandShowsARoomKeyAsTheSameSignedNumber) {
    WriteFile("before.bin", SaveOf({Record(2, -12, 1, 2, 3)}));
    WriteFile("after.bin", SaveOf({Record(2, 7, 1, 2, 3)}));
    Outcome show = RunLayout({"show", "before.bin"});
    EXPECT_NE(show.out.find("  -12  "), std::string::npos) << show.out;
    Outcome diff = RunLayout({"diff", "before.bin", "after.bin"});
    EXPECT_NE(diff.out.find("room -12 to 7"), std::string::npos) << diff.out;
    Outcome json = RunLayout({"to-json", "before.bin"});
    EXPECT_NE(json.out.find("\"room\": -12"), std::string::npos) << json.out;
    for (const Outcome& run : {show, diff, json}) {
        EXPECT_EQ(run.out.find("0xFFFFFFF4"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("0x00000007"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace layout_test
