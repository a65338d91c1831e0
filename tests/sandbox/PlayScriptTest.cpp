// Reading play scripts: every step's form, the bad lines and their numbers, keys and menu rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "editor/Menu.h"
#include "tools/sandbox/PlayScript.h"

namespace {

using namespace sandbox;

using Key = KeyStep::Action;
using File = SaveFileStep::Action;

// Builds the step that a "savefile record" line must read as. The seven floats stand in the order
// of the script's words, the first three being the position and the last four the rotation:
// {120.5, -46, 10, 0, 0, 0, 1} gives position (120.5, -46, 10) and rotation (0, 0, 0, 1). The
// array's fixed length keeps the second copy to the rotation's four floats.
SaveFileStep FileRecord(int32_t model, int32_t room, std::array<float, 7> values) {
    SaveFileStep step{File::Record};
    step.record.placement = {model, room};
    std::copy(values.begin(), values.begin() + 3, step.record.transform.position);
    std::copy(values.begin() + 3, values.end(), step.record.transform.rotation);
    return step;
}
// Serves the two actions that carry a number, Repeat and Bytes; the step's record stays at its
// default.
SaveFileStep FileCount(File action, int count) {
    SaveFileStep step{action};
    step.count = count;
    return step;
}
// An IEEE 754 quiet NaN, given by its bits. A NaN is unequal to itself under float's ==, so the
// table's "nan" line can match with EXPECT_EQ only while the step's equality compares such values
// in another way, as by their bits.
constexpr float kNan = __builtin_bit_cast(float, 0x7FC00000u);
// Exponent bits all ones and fraction zero is infinity; negating it flips the sign bit alone,
// which gives the "-inf" value of the same line.
constexpr float kInf = __builtin_bit_cast(float, 0x7F800000u);

// One script line and the step it must read as. The comparison takes in the whole action, so a
// wrong default for a word left out fails as well.
struct GoodLine {
    const char* text;
    Action action;
};

// Carries the parameter and has no state; the cases stay independent of one another.
class StepForms : public testing::TestWithParam<GoodLine> {};

// The text is a lone line without a line end, so one step numbered 1 must come out. The two
// ASSERTs stand first because the checks after them index steps[0]; errors[0] in the message is
// evaluated only when the assertion fails.
TEST_P(StepForms, ReadsAsItsStep) {
    PlayScript script = ParsePlayScript(GetParam().text);
    ASSERT_TRUE(script.errors.empty()) << script.errors[0].message;
    ASSERT_EQ(script.steps.size(), 1u);
    EXPECT_EQ(script.steps[0].action, GetParam().action);
    EXPECT_EQ(script.steps[0].line, 1);
}

// Rules the table pins: step words, keys and rows are read in either case, and a letter key's code
// is its capital, so "down w" gives 'W'. F keys count up from 0x70, so F12 is 0x70 + 11 = 0x7B.
// MOVE and ROTATE name the same row 4, and "frame" is Frames{1}. A "#" ends the line even when it
// touches a word. Runs of blanks in an expected log line shrink to one, as between "Saving" and
// "ObjectSave.bin".
INSTANTIATE_TEST_SUITE_P(
    EveryStep, StepForms,
    testing::Values(
        GoodLine{"state 1", SetState{1}}, GoodLine{"state -3", SetState{-3}},
        GoodLine{"wait attached", WaitAttached{}}, GoodLine{"WAIT Texture", WaitTexture{}},
        GoodLine{"down F12", KeyStep{Key::Down, 0x7B}},
        GoodLine{"up lbutton", KeyStep{Key::Up, 0x01}},
        GoodLine{"tap RBUTTON", KeyStep{Key::Tap, 0x02}},
        GoodLine{"down ctrl", KeyStep{Key::Down, 0x11}},
        GoodLine{"down control", KeyStep{Key::Down, 0x11}},
        GoodLine{"down SHIFT", KeyStep{Key::Down, 0x10}},
        GoodLine{"down w", KeyStep{Key::Down, 'W'}}, GoodLine{"tap 7", KeyStep{Key::Tap, '7'}},
        GoodLine{"tap F1", KeyStep{Key::Tap, 0x70}}, GoodLine{"tap 0x7b", KeyStep{Key::Tap, 0x7B}},
        GoodLine{"cursor 0.4 0.5", Cursor{0.4f, 0.5f}},
        GoodLine{"cursor 1 -0.25", Cursor{1.0f, -0.25f}},
        GoodLine{"mouse 125 -40", Mouse{125, -40}}, GoodLine{"wheel -1", Wheel{-1}},
        GoodLine{"frame", Frames{1}}, GoodLine{"frames 20", Frames{20}},
        GoodLine{"drag 40 0 31", Drag{40, 0, 31}}, GoodLine{"click X", Click{0}},
        GoodLine{"click spawn", Click{5}}, GoodLine{"click MOVE", Click{4}},
        GoodLine{"click ROTATE", Click{4}}, GoodLine{"click CLEAR", Click{11}},
        GoodLine{"click spawn 97", Click{5, 97}},
        GoodLine{"lack GET_MOUSE_WHEEL", Lack{"GET_MOUSE_WHEEL"}},
        GoodLine{"ranked on", Ranked{true}}, GoodLine{"ranked OFF", Ranked{false}},
        GoodLine{"   tap F12    # with a comment", KeyStep{Key::Tap, 0x7B}},
        GoodLine{"tap F12# touching", KeyStep{Key::Tap, 0x7B}},
        GoodLine{"\tframes\t3\r", Frames{3}}, GoodLine{"kill", Kill{}},
        GoodLine{"REBUILD", Rebuild{}}, GoodLine{"savefile none", SaveFileStep{File::None}},
        GoodLine{"savefile Folder", SaveFileStep{File::Folder}},
        GoodLine{"savefile empty", SaveFileStep{File::Empty}},
        GoodLine{"savefile record 3 0x2A17 120.5 -46 10 0 0 0 1",
                 FileRecord(3, 0x2A17, {120.5f, -46, 10, 0, 0, 0, 1})},
        GoodLine{"savefile record -1 7 nan inf -inf 0 0 0 1",
                 FileRecord(-1, 7, {kNan, kInf, -kInf, 0, 0, 0, 1})},
        GoodLine{"savefile repeat 120", FileCount(File::Repeat, 120)},
        GoodLine{"savefile bytes 4", FileCount(File::Bytes, 4)},
        GoodLine{"expect editor ON", Expect{expect::Editor{true}}},
        GoodLine{"expect props 3", Expect{expect::Props{3}}},
        GoodLine{"expect prop 7 model 2 at 118 -46 10.394",
                 Expect{expect::Prop{7, 2, {118, -46, 10.394f}, std::nullopt}}},
        GoodLine{"expect prop 7 model 0 at 1 2 3 rotation 0 0 0.383 0.924",
                 Expect{expect::Prop{7, 0, {1, 2, 3}, expect::Quaternion{0, 0, 0.383f, 0.924f}}}},
        GoodLine{"expect counter 0", Expect{expect::Counter{0}}},
        GoodLine{"expect menu snap off", Expect{expect::Toggle{3, false}}},
        GoodLine{"expect mode rotate", Expect{expect::Mode{"ROTATE"}}},
        GoodLine{"expect model 12", Expect{expect::Model{12}}},
        GoodLine{"expect anchor 120.5 -45.25 10.304",
                 Expect{expect::Anchor{{120.5f, -45.25f, 10.304f}}}},
        GoodLine{"expect offset 0 1.831 4.001", Expect{expect::Offset{{0, 1.831f, 4.001f}}}},
        GoodLine{"expect save none", Expect{expect::Save{expect::Save::Kind::None}}},
        GoodLine{"expect save folder", Expect{expect::Save{expect::Save::Kind::Folder}}},
        GoodLine{"expect save bytes 108", Expect{expect::Save{expect::Save::Kind::Bytes, 108}}},
        GoodLine{"expect record 1 model 0 room 0x2A17 at 112 -46 10.304 rotation 0 0 0.383 0.924",
                 Expect{expect::Record{1, 0, 0x2A17, {112, -46, 10.304f}, {0, 0, 0.383f, 0.924f}}}},
        GoodLine{"expect copy 2 bytes 72", Expect{expect::Save{expect::Save::Kind::Bytes, 72, 2}}},
        GoodLine{"expect copy 1 record 0 model 3 room 5 at 1 2 3 rotation 0 0 0 1",
                 Expect{expect::Record{0, 3, 5, {1, 2, 3}, {0, 0, 0, 1}, 1}}},
        GoodLine{"expect log 1 [WARN] Saving  ObjectSave.bin failed; # a comment",
                 Expect{expect::Log{1, "[WARN] Saving ObjectSave.bin failed;"}}},
        GoodLine{"expect thread killed", Expect{expect::Thread{expect::Thread::State::Killed}}}));

// The message is compared whole, without file name or line number: the line is a field of the
// error, and a sandbox run puts "test.play:2: " before the text.
struct BadLine {
    const char* text;
    const char* message;
};

// A fixture type of its own ties this test to the table of bad lines and keeps the good ones out.
class BadLines : public testing::TestWithParam<BadLine> {};

TEST_P(BadLines, AreRefusedWithTheirReason) {
    PlayScript script = ParsePlayScript(std::string("frame\n") + GetParam().text + "\nframe\n");
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].line, 2);
    EXPECT_EQ(script.errors[0].message, GetParam().message);
    EXPECT_TRUE(script.steps.empty());
}

// Numbers fail in two ways. One that can be read but lies outside the range is named after the
// range, as 1000001 is in "must be 1 to 1000000, not 1000001"; one that overflows, as 99999999999,
// is called too large or too small. The whole-number limits are those of 32 signed bits, so
// -2147483649 is one too low. 1e39 exceeds the largest float and counts as no number. "nan" is
// refused for a cursor though a record takes it.
INSTANTIATE_TEST_SUITE_P(
    Every, BadLines,
    testing::Values(
        BadLine{"jump 3",
                "unknown step 'jump' (steps: state, wait, down, up, tap, cursor, mouse, wheel, "
                "frame, frames, drag, click, lack, ranked, kill, rebuild, savefile, expect)"},
        BadLine{"state", "expected 'state VALUE'"}, BadLine{"state 1 2", "expected 'state VALUE'"},
        BadLine{"state one", "state: 'one' is not a whole number"},
        BadLine{"state 4294967296",
                "state: '4294967296' is too large: a whole number of -2147483648 to 2147483647"},
        BadLine{"mouse 0 -2147483649",
                "mouse: '-2147483649' is too small: a whole number of -2147483648 to 2147483647"},
        BadLine{"frame 3", "expected 'frame'"},
        BadLine{"frames 0", "frames: the frame count must be 1 to 1000000, not 0"},
        BadLine{"frames 1000001", "frames: the frame count must be 1 to 1000000, not 1000001"},
        BadLine{"frames 99999999999",
                "frames: '99999999999' is too large: the frame count must be 1 to 1000000"},
        BadLine{"click SAVE -99999999999",
                "click: '-99999999999' is too small: the frame count must be 1 to 1000000"},
        BadLine{"frames 2.5", "frames: '2.5' is not a whole number"},
        BadLine{"frames 3x", "frames: '3x' is not a whole number"},
        BadLine{"drag 1 2", "expected 'drag DX DY FRAMES'"},
        BadLine{"drag 1 2 -1", "drag: the frame count must be 1 to 1000000, not -1"},
        BadLine{"mouse 1.5 0", "mouse: '1.5' is not a whole number"},
        BadLine{"cursor 0.5", "expected 'cursor X Y'"},
        BadLine{"cursor 0.5 down", "cursor: 'down' is not a number"},
        BadLine{"cursor nan 0.5", "cursor: 'nan' is not a number"},
        BadLine{"wait forever", "wait: 'forever' is nothing to wait for (attached, texture)"},
        BadLine{"tap F25",
                "tap: unknown key 'F25' (F1 to F24, LBUTTON, RBUTTON, MBUTTON, SHIFT, CTRL, ALT, "
                "SPACE, "
                "a letter, a digit or 0x01 to 0xFE)"},
        BadLine{"down 0x100",
                "down: unknown key '0x100' (F1 to F24, LBUTTON, RBUTTON, MBUTTON, SHIFT, CTRL, "
                "ALT, SPACE, "
                "a letter, a digit or 0x01 to 0xFE)"},
        BadLine{"up LEFT",
                "up: unknown key 'LEFT' (F1 to F24, LBUTTON, RBUTTON, MBUTTON, SHIFT, CTRL, ALT, "
                "SPACE, "
                "a letter, a digit or 0x01 to 0xFE)"},
        BadLine{"click JUMP",
                "click: no menu row 'JUMP' (X, Y, Z, SNAP, MOVE, SPAWN, CLONE, OBJECT, DELETE, "
                "LOAD, SAVE, CLEAR)"},
        BadLine{"ranked maybe", "ranked: 'maybe' is neither on nor off"},
        BadLine{"kill 16", "expected 'kill'"}, BadLine{"click", "expected 'click ROW [TIMES]'"},
        BadLine{"click SPAWN 0", "click: the frame count must be 1 to 1000000, not 0"},
        BadLine{"savefile",
                "expected 'savefile none | folder | empty | record MODEL ROOM X Y Z QX QY QZ QW | "
                "repeat COUNT | bytes COUNT'"},
        BadLine{"savefile record 0 0 1 2 3 0 0 0",
                "expected 'savefile none | folder | empty | record MODEL ROOM X Y Z QX QY QZ QW | "
                "repeat COUNT | bytes COUNT'"},
        BadLine{"savefile record 0.5 0 1 2 3 0 0 0 1",
                "savefile record: MODEL '0.5' is not a whole number (nor hexadecimal, as 0x2A17)"},
        BadLine{"savefile record 0 room 1 2 3 0 0 0 1",
                "savefile record: ROOM 'room' is not a whole number (nor hexadecimal, as 0x2A17)"},
        BadLine{"savefile record 0 0x1FFFFFFFF 1 2 3 0 0 0 1",
                "savefile record: ROOM '0x1FFFFFFFF' is too large: a whole number of -2147483648 "
                "to 2147483647"},
        BadLine{"savefile record 0 0 1 2 three 0 0 0 1",
                "savefile record: Z 'three' is not a number: a single-precision float, nan, inf or "
                "-inf"},
        BadLine{"savefile record 0 0 1 2 3 0 0 0 1e39",
                "savefile record: QW '1e39' is not a number: a single-precision float, nan, inf "
                "or -inf"},
        BadLine{"savefile repeat 0", "savefile repeat: the count must be 1 to 10000, not 0"},
        BadLine{"savefile bytes x", "savefile: 'x' is not a whole number"},
        BadLine{"savefile repeat 10000000000",
                "savefile: '10000000000' is too large: the count must be 1 to 10000"},
        BadLine{"expect", "expect: what to expect is missing"},
        BadLine{"expect wonders 3",
                "expect: nothing to expect of 'wonders' (editor on|off, props N, prop HANDLE model "
                "M at X Y Z [rotation QX QY QZ QW], counter N, menu X|Y|Z|SNAP on|off, mode "
                "MOVE|ROTATE, model N, anchor X Y Z, offset X Y Z, save none|folder|bytes N, "
                "record I model M room R at X Y Z rotation QX QY QZ QW, copy N "
                "none|folder|bytes N, copy N record I ..., log COUNT LINE, thread "
                "running|killed|absent)"},
        BadLine{"expect copy 0 none", "expect copy: copies are numbered from 1"},
        BadLine{"expect props", "expect: the count is missing"},
        BadLine{"expect props 3 4", "expect props: '4' is one word too many"},
        BadLine{"expect props -1", "expect: a count cannot be negative"},
        BadLine{"expect editor maybe", "expect: 'maybe' is neither on nor off"},
        BadLine{"expect prop 7 at 1 2 3", "expect: 'model' must come here, not 'at'"},
        BadLine{"expect prop 7 model 13 at 1 2 3",
                "expect: the catalogue's models are 0 to 12, not 13"},
        BadLine{"expect prop 7 model 1 at 1 2", "expect: a number is missing"},
        BadLine{"expect anchor 1 two 3", "expect: 'two' is not a number"},
        BadLine{"expect menu SPAWN on", "expect menu: 'SPAWN' is no toggle row (X, Y, Z, SNAP)"},
        BadLine{"expect mode SPIN", "expect mode: 'SPIN' is neither MOVE nor ROTATE"},
        BadLine{"expect save some", "expect save: 'some' is none of none, folder, bytes N"},
        BadLine{"expect log 1", "expect log: the line is missing"},
        BadLine{"expect thread asleep",
                "expect thread: 'asleep' is none of running, killed, absent"}));

TEST(PlayScriptText, NumbersLinesAsAnEditorDoesAndReportsEveryBadOne) {
    const char* text =
        "# a comment line\r\n"
        "\r\n"
        "state 1\r\n"
        "frames none\r\n"
        "   # indented comment\n"
        "tap F12\n"
        "click NOWHERE\n"
        "frame";  // no newline at the end
    PlayScript script = ParsePlayScript(text);
    // Two errors show that reading goes on after the first bad line, so an author sees all of them
    // in one go.
    ASSERT_EQ(script.errors.size(), 2u);
    EXPECT_EQ(script.errors[0].line, 4);
    EXPECT_EQ(script.errors[1].line, 7);
    // Not even the good beginning is played.
    EXPECT_TRUE(script.steps.empty());

    // The same rules on a good text: three steps from five lines, numbered 1, 4 and 5. The last
    // has no newline after it and must still be read.
    script = ParsePlayScript("state 1\r\n\r\n# note\ntap F12\nframe");
    ASSERT_TRUE(script.errors.empty());
    ASSERT_EQ(script.steps.size(), 3u);
    EXPECT_EQ(script.steps[0].line, 1);
    EXPECT_EQ(script.steps[1].line, 4);
    EXPECT_EQ(script.steps[2].line, 5);
    // The step is wrapped in Action so that both sides of the comparison have the same type.
    EXPECT_EQ(script.steps[2].action, Action(Frames{1}));
}

// A script saved by an editor that writes a byte-order mark, or joined from two such files.
TEST(PlayScriptText, SkipsAByteOrderMarkBeforeALine) {
    // EF BB BF is the mark in UTF-8. It stands here before the first word, before a comment and
    // before an indented step, so it must be dropped ahead of both the blank skipping and the "#"
    // test.
    PlayScript script = ParsePlayScript(
        "\xEF\xBB\xBFstate 1\nframe\n\xEF\xBB\xBF# joined\n"
        "\xEF\xBB\xBF  tap F12\n");
    ASSERT_TRUE(script.errors.empty()) << script.errors[0].message;
    ASSERT_EQ(script.steps.size(), 3u);
    EXPECT_EQ(script.steps[0].action, Action(SetState{1}));
    // The step's kept text begins at its first word as well, without the mark.
    EXPECT_EQ(script.steps[0].text, "state 1");
    EXPECT_EQ(script.steps[2].action, Action(KeyStep{Key::Tap, 0x7B}));
    // Only before the words: one inside them is part of the word, and shown escaped.
    script = ParsePlayScript("state\xEF\xBB\xBF 1\n");
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].message.rfind("unknown step 'state\\ufeff'", 0), 0u);
}

// A file that is no play script (a binary) gives messages a terminal can show as they are.
TEST(PlayScriptText, ShowsControlCharactersAndBytesThatAreNoTextEscaped) {
    // The line goes to the parser as it is. None of the lines holds a blank, so the whole line is
    // one step word and comes back in the "unknown step" message.
    struct Case {
        const char* line;
        const char* shown;  // the word, as the message quotes it
    };
    for (Case c : {Case{"\x1B[2J\x1B]0;title\x07", "\\x1B[2j\\x1B]0;title\\x07"},
                   Case{"\x7F\x01\x02\x03", "\\x7F\\x01\\x02\\x03"},
                   Case{"\xC2\x9B"
                        "31m",
                        "\\u009b31m"},  // C1 CSI, as UTF-8
                   Case{"\x9B"
                        "31m\xFF\xC0\xAF",
                        "\\x9B31m\\xFF\\xC0\\xAF"},        // no UTF-8
                   Case{"caf\xC3\xA9", "caf\xC3\xA9"}}) {  // text stays text
        PlayScript script = ParsePlayScript(c.line);
        ASSERT_EQ(script.errors.size(), 1u) << c.shown;
        // Cuts the message before the bracket that opens the list of steps, so a new step word
        // does not break these cases.
        EXPECT_EQ(script.errors[0].message.substr(0, script.errors[0].message.find(" (")),
                  "unknown step '" + std::string(c.shown) + "'");
    }
    // A long word is cut short.
    PlayScript script = ParsePlayScript(std::string(5000, '\x01'));
    // Escaped in full, 5000 such bytes would take 20000 characters, four for each. The limit of
    // 500 also covers the list of steps at the message's end.
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_LT(script.errors[0].message.size(), 500u);
}

// A script without steps is valid and distinct from a refused one: both lists are empty, whereas a
// bad line would fill errors.
TEST(PlayScriptText, EmptyOrCommentOnlyTextHasNoSteps) {
    for (const char* text : {"", "\n\n", "# only a comment\n   \n"}) {
        PlayScript script = ParsePlayScript(text);
        EXPECT_TRUE(script.steps.empty()) << text;
        EXPECT_TRUE(script.errors.empty()) << text;
    }
}

// Names and codes must stay inverse over the whole range a script can give, 0x01 to 0xFE. Codes
// without a name of their own go through their hex form, so KeyByName has to read back "0xBA" as
// well as "F12".
TEST(KeyNames, EveryCodeReadsBackFromItsName) {
    for (int code = 0x01; code <= 0xFE; ++code) {
        EXPECT_EQ(KeyByName(KeyName(code)), code) << KeyName(code);
    }
    // "CONTROL" reads as 0x11 too, but the name given back is the short one.
    EXPECT_EQ(KeyName(0x11), "CTRL");
    EXPECT_EQ(KeyName(0x7B), "F12");
    EXPECT_EQ(KeyName(0xBA), "0xBA");
    // -1 stands for no such key. 0x00 and 0xFF lie just outside the range at either end, and F0
    // just below the first function key.
    EXPECT_EQ(KeyByName("0x00"), -1);
    EXPECT_EQ(KeyByName("0xFF"), -1);
    EXPECT_EQ(KeyByName("F0"), -1);
    EXPECT_EQ(KeyByName(""), -1);
}

// The editor's cursor point and hit boxes, as its menu lays them out.
struct Layout {
    // Adds the row height step by step in float, so the rounding of the additions builds up with
    // the row; a single multiplication could differ in the last bits. Row 0 has its centre at
    // 0.025, row 5 at about 0.275.
    static float RowCentre(int row) {
        float centre = 0.025f;
        for (int i = 0; i < row; ++i) centre += 0.05f;
        return centre;
    }
    // Shifts the mouse by a fixed offset and tests the shifted point strictly inside the row's
    // box. The boxes are 0.025 high while the rows lie 0.05 apart, so there is a gap between
    // neighbours. For row 5 the shifted y must lie between about 0.2625 and 0.2875, which puts
    // mouse.y between about 0.24975 and 0.27475.
    static bool Hits(int row, editor::hud::ScreenPoint mouse) {
        float x = mouse.x + 0.010625f, y = mouse.y + 0.01275f;
        float centre = RowCentre(row);
        return 0.925f < x && x < 0.97499996f && centre - 0.0125f < y && y < centre + 0.0125f;
    }
};

// Checks all 144 pairs of aimed and tested row: the aim must land in its own box and miss the
// other eleven. A click step is of use only if both hold, since a near miss would press a
// different row.
TEST(MenuClicks, AimAtTheirOwnRowAndNoOther) {
    // The index in this array is the row number that click steps carry: SPAWN is 5 and CLEAR is
    // 11.
    const char* labels[] = {"X",     "Y",      "Z",      "SNAP", "MOVE", "SPAWN",
                            "CLONE", "OBJECT", "DELETE", "LOAD", "SAVE", "CLEAR"};
    for (int row = 0; row < 12; ++row) {
        editor::hud::ScreenPoint mouse = editor::hud::AimAtRow(row);
        for (int other = 0; other < 12; ++other) {
            EXPECT_EQ(Layout::Hits(other, mouse), other == row)
                << "aiming at " << labels[row] << ", row " << labels[other];
        }
        EXPECT_EQ(MenuRowByName(labels[row]), row);
    }
    // Row 4 answers to a second name, since its mode can be ROTATE as well as MOVE.
    EXPECT_EQ(MenuRowByName("rotate"), 4);
    // The whole name must match; a row's name with a letter added is not found.
    EXPECT_EQ(MenuRowByName("SPAWNS"), -1);
}

}  // namespace
