/*
 * Turns the text of a play script into typed steps, and writes steps back as text. ParsePlayScript
 * cuts the text into lines, Words cuts a line into words, and a StepParser made for that one line
 * gives either an Action or the reason there is none. Steps and errors both carry their line
 * number, and a single error leaves the script without steps. FormatStep goes the other way with
 * the same key table and menu labels, so a change to a step's form has to be made on both sides.
 * Nothing here touches the host or the save file: a step that parses can still fail when it is
 * played.
 */
#include "tools/sandbox/PlayScript.h"

#include "editor/Menu.h"
#include "editor/SaveFormat.h"

#include <cctype>
#include <cstring>
#include <optional>

#include "tools/sandbox/ScriptWords.h"
#include "tools/sandbox/Visit.h"

namespace sandbox {

// Records are compared as the bytes EncodeRecord makes of them, not float by float: `savefile
// record` accepts nan, and a NaN never equals itself, so a step holding one would differ from its
// own copy. Count and record are compared for every action, also for those that do not use them.
bool SaveFileStep::operator==(const SaveFileStep& other) const {
    uint8_t mine[editor::save::kRecordBytes], theirs[editor::save::kRecordBytes];
    editor::save::EncodeRecord(record, mine);
    editor::save::EncodeRecord(other.record, theirs);
    return action == other.action && count == other.count &&
           std::memcmp(mine, theirs, sizeof mine) == 0;
}

namespace {

using namespace words;

constexpr int kMaxFileCount = 10000;  // records or bytes added to the save file at once

const std::string kIntRange = "a whole number of -2147483648 to 2147483647";
constexpr const char* kKeyForms =
    "F1 to F24, LBUTTON, RBUTTON, MBUTTON, SHIFT, CTRL, ALT, SPACE, a letter, a digit or 0x01 to "
    "0xFE";
// The fields of a `savefile record` step, in its order.
constexpr const char* kRecordFields[] = {"MODEL", "ROOM", "X", "Y", "Z", "QX", "QY", "QZ", "QW"};

// What is wrong with a word that is no whole number of `range`, to follow the word.
std::string WholeNumberFault(NumberFault fault, const std::string& range) {
    switch (fault) {
        case NumberFault::TooLarge: return " is too large: " + range;
        case NumberFault::TooSmall: return " is too small: " + range;
        // NotANumber ends here. The range is left out because it is not what is wrong with such a
        // word.
        default: return " is not a whole number";
    }
}

// A byte-order mark before a line's words (an editor's, at the start of the file, or of each
// file two scripts were joined from) is no part of them.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Names are stored in upper case, because KeyByName compares them with the upper-cased word; the
// numbers are Windows virtual-key codes.
struct NamedKey {
    const char* name;
    int virtualKey;
};
// Earlier names win when a key is written back as text.
constexpr NamedKey kKeys[] = {
    {"LBUTTON", 0x01}, {"RBUTTON", 0x02}, {"MBUTTON", 0x04}, {"SHIFT", 0x10},
    {"CTRL", 0x11},    {"CONTROL", 0x11}, {"ALT", 0x12},     {"SPACE", 0x20},
};

// The words of a line before its comment.
std::vector<std::string_view> Words(std::string_view line) {
    // Left in place, the three bytes would stick to the first word, since they are no white space,
    // and a good first step would be refused as unknown.
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        line.remove_prefix(kByteOrderMark.size());
    }
    // Without a '#', find gives npos and substr keeps the whole line. A '#' cuts the line wherever
    // it stands, even inside a word, so no argument can contain one.
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    size_t at = 0;
    // The casts to unsigned char are needed because isspace is undefined for negative values,
    // which bytes of non-ASCII text can be. A carriage return counts as white space, so a script
    // with CRLF line ends parses like one with LF.
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
        size_t end = at;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        // Nothing is left between `at` and `end` when the line ends in white space; the check
        // keeps an empty word out. The words are views into the script's text and hold only as
        // long as that text does.
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// One step's words; on failure, the reason.
class StepParser {
public:
    // Needs at least one word, which ParsePlayScript ensures by skipping blank lines. Only the
    // verb is lower-cased; the arguments stay as written, because names of natives are
    // case-sensitive and messages quote the script's own spelling.
    explicit StepParser(const std::vector<std::string_view>& words)
        : verb_(Lower(words[0])), args_(words.begin() + 1, words.end()) {}

    // Takes checks the number of arguments before a step's reader runs, which is why readers such
    // as State and DragBy index args_ without a check of their own. The forms of click, savefile
    // and expect vary in length, so these three are handed over unchecked and must look at args_
    // themselves. Whenever the result is empty, `error` says why.
    std::optional<Action> Parse() {
        if (verb_ == "state") return Takes(1, "state VALUE") ? State() : std::nullopt;
        if (verb_ == "wait")
            return Takes(1, "wait attached | wait texture") ? Wait() : std::nullopt;
        if (verb_ == "down")
            return Takes(1, "down KEY") ? Key(KeyStep::Action::Down) : std::nullopt;
        if (verb_ == "up") return Takes(1, "up KEY") ? Key(KeyStep::Action::Up) : std::nullopt;
        if (verb_ == "tap") return Takes(1, "tap KEY") ? Key(KeyStep::Action::Tap) : std::nullopt;
        if (verb_ == "cursor") return Takes(2, "cursor X Y") ? CursorAt() : std::nullopt;
        if (verb_ == "mouse") return Takes(2, "mouse DX DY") ? MouseBy() : std::nullopt;
        if (verb_ == "wheel") return Takes(1, "wheel AMOUNT") ? WheelBy() : std::nullopt;
        if (verb_ == "frame")
            return Takes(0, "frame") ? std::optional<Action>(Frames{1}) : std::nullopt;
        if (verb_ == "frames") return Takes(1, "frames COUNT") ? FrameCount() : std::nullopt;
        if (verb_ == "drag") return Takes(3, "drag DX DY FRAMES") ? DragBy() : std::nullopt;
        if (verb_ == "click") return ClickRow();
        if (verb_ == "lack") return Takes(1, "lack NATIVE") ? LackNative() : std::nullopt;
        if (verb_ == "ranked")
            return Takes(1, "ranked on | ranked off") ? RankedGame() : std::nullopt;
        if (verb_ == "kill") return Takes(0, "kill") ? std::optional<Action>(Kill{}) : std::nullopt;
        if (verb_ == "rebuild")
            return Takes(0, "rebuild") ? std::optional<Action>(Rebuild{}) : std::nullopt;
        if (verb_ == "savefile") return SaveFile();
        if (verb_ == "expect") return Expected();
        error = "unknown step " + Quoted(verb_) +
                " (steps: state, wait, down, up, tap, cursor, mouse, wheel, frame, frames, drag, "
                "click, lack, ranked, kill, rebuild, savefile, expect)";
        return std::nullopt;
    }

    std::string error;

private:
    bool Takes(size_t count, const char* form) {
        if (args_.size() == count) return true;
        error = "expected '" + std::string(form) + "'";
        return false;
    }
    std::optional<Action> Fail(std::string reason) {
        error = std::move(reason);
        return std::nullopt;
    }
    // `range` says which numbers the step takes, for a number beyond what a word can hold.
    bool Int(size_t index, int32_t& value, const std::string& range = kIntRange) {
        NumberFault fault = ParseWhole(args_[index], value);
        if (fault == NumberFault::None) return true;
        error = verb_ + ": " + Quoted(args_[index]) + WholeNumberFault(fault, range);
        return false;
    }
    // The limit is checked in two stages with one wording. A count that does not fit 32 bits fails
    // in Int, which is given this range for its message; one that fits but is out of bounds, such
    // as 0, passes Int and is refused below. `value` is written only on success, so ClickRow's
    // default survives until then.
    bool FrameNumber(size_t index, int& value) {
        std::string range = "the frame count must be 1 to " + std::to_string(kMaxFrames);
        int32_t count;
        if (!Int(index, count, range)) return false;
        if (count >= 1 && count <= kMaxFrames) {
            value = count;
            return true;
        }
        error = verb_ + ": " + range + ", not " + std::to_string(count);
        return false;
    }

    std::optional<Action> State() {
        int32_t value;
        if (!Int(0, value)) return std::nullopt;
        return SetState{value};
    }
    std::optional<Action> Wait() {
        std::string what = Lower(args_[0]);
        if (what == "attached") return WaitAttached{};
        if (what == "texture") return WaitTexture{};
        return Fail("wait: " + Quoted(args_[0]) + " is nothing to wait for (attached, texture)");
    }
    std::optional<Action> Key(KeyStep::Action action) {
        int key = KeyByName(args_[0]);
        if (key < 0) {
            return Fail(verb_ + ": unknown key " + Quoted(args_[0]) + " (" + kKeyForms + ")");
        }
        return KeyStep{action, key};
    }
    std::optional<Action> CursorAt() {
        float x, y;
        for (size_t i = 0; i < 2; ++i) {
            if (!ParseFloat(args_[i], i == 0 ? x : y)) {
                return Fail("cursor: " + Quoted(args_[i]) + " is not a number");
            }
        }
        return Cursor{x, y};
    }
    std::optional<Action> MouseBy() {
        int32_t dx, dy;
        // The || stops at the first bad argument, so `error` names that one and is not overwritten
        // by a later one.
        if (!Int(0, dx) || !Int(1, dy)) return std::nullopt;
        return Mouse{dx, dy};
    }
    std::optional<Action> WheelBy() {
        int32_t amount;
        if (!Int(0, amount)) return std::nullopt;
        return Wheel{amount};
    }
    std::optional<Action> FrameCount() {
        int count;
        if (!FrameNumber(0, count)) return std::nullopt;
        return Frames{count};
    }
    std::optional<Action> DragBy() {
        int32_t dx, dy;
        int frames;
        if (!Int(0, dx) || !Int(1, dy) || !FrameNumber(2, frames)) return std::nullopt;
        return Drag{dx, dy, frames};
    }
    std::optional<Action> ClickRow() {
        if (args_.empty() || args_.size() > 2) return Fail("expected 'click ROW [TIMES]'");
        int row = MenuRowByName(args_[0]);
        if (row < 0) {
            return Fail("click: no menu row " + Quoted(args_[0]) +
                        " (X, Y, Z, SNAP, MOVE, SPAWN, CLONE, OBJECT, DELETE, LOAD, SAVE, CLEAR)");
        }
        // TIMES may be left out and then means 1. It is held to the frame limit because the player
        // runs one frame for each click.
        int times = 1;
        if (args_.size() == 2 && !FrameNumber(1, times)) return std::nullopt;
        return Click{row, times};
    }
    // Whether the host has such a native is not known here; the player asks NoSuchNative when it
    // reaches the step. The name is copied as written, since its case matters there.
    std::optional<Action> LackNative() { return Lack{std::string(args_[0])}; }
    std::optional<Action> RankedGame() {
        std::string value = Lower(args_[0]);
        if (value == "on") return Ranked{true};
        if (value == "off") return Ranked{false};
        return Fail("ranked: " + Quoted(args_[0]) + " is neither on nor off");
    }

    std::optional<Action> SaveFile() {
        const char* forms =
            "savefile none | folder | empty | record MODEL ROOM X Y Z QX QY QZ QW | repeat COUNT | "
            "bytes COUNT";
        using Kind = SaveFileStep::Action;
        std::string what = args_.empty() ? std::string() : Lower(args_[0]);
        // Counts the word after `savefile` too: record and its nine fields make 10, repeat or
        // bytes and a count make 2, the rest 1. An unknown word also gets 1, so the condition
        // below has to check the name as well; a bare `savefile` fails because 0 is not 1.
        size_t wanted = what == "record" ? 10 : what == "repeat" || what == "bytes" ? 2 : 1;
        if (args_.size() != wanted ||
            (wanted == 1 && what != "none" && what != "folder" && what != "empty")) {
            return Fail(std::string("expected '") + forms + "'");
        }
        if (what == "none") return SaveFileStep{Kind::None};
        if (what == "folder") return SaveFileStep{Kind::Folder};
        if (what == "empty") return SaveFileStep{Kind::Empty};
        if (what == "record") {
            SaveFileStep step{Kind::Record};
            editor::Placement& placement = step.record.placement;
            // The arguments start one place later than kRecordFields, because args_[0] is the word
            // `record`: MODEL is args_[1] and ROOM args_[2].
            int32_t* whole[2] = {&placement.modelIndex, &placement.roomKey};
            for (int i = 0; i < 2; ++i) {
                NumberFault fault = ParseIntOrHex(args_[1 + i], *whole[i]);
                if (fault != NumberFault::None) {
                    return Fail(
                        "savefile record: " + std::string(kRecordFields[i]) + " " +
                        Quoted(args_[1 + i]) + WholeNumberFault(fault, kIntRange) +
                        (fault == NumberFault::NotANumber ? " (nor hexadecimal, as 0x2A17)" : ""));
                }
            }
            // Gathers the position and the rotation in the order the step writes them, so that one
            // loop can fill both. For i = 3 that is rotation[0], read from args_[6] and called QX,
            // which is kRecordFields[5].
            float* values[7] = {};
            for (int i = 0; i < 3; ++i) values[i] = &step.record.transform.position[i];
            for (int i = 0; i < 4; ++i) values[3 + i] = &step.record.transform.rotation[i];
            for (int i = 0; i < 7; ++i) {
                if (!ParseAnyFloat(args_[3 + i], *values[i])) {
                    return Fail("savefile record: " + std::string(kRecordFields[2 + i]) + " " +
                                Quoted(args_[3 + i]) +
                                " is not a number: a single-precision float, nan, inf or -inf");
                }
            }
            return step;
        }
        // Only repeat and bytes get this far; both take a single count with the same limit.
        std::string range = "the count must be 1 to " + std::to_string(kMaxFileCount);
        int32_t count;
        if (!Int(1, count, range)) return std::nullopt;
        if (count < 1 || count > kMaxFileCount) {
            return Fail("savefile " + what + ": " + range + ", not " + std::to_string(count));
        }
        SaveFileStep step{what == "repeat" ? Kind::Repeat : Kind::Bytes};
        step.count = count;
        return step;
    }
    std::optional<Action> Expected() {
        std::string reason;
        std::optional<Expectation> what = ParseExpectation(args_, reason);
        if (!what) return Fail(reason);
        return Expect{std::move(*what)};
    }

    std::string verb_;
    std::vector<std::string_view> args_;
};

}  // namespace

PlayScript ParsePlayScript(std::string_view text) {
    PlayScript script;
    int line = 0;
    // Lines are counted before blank ones are skipped, so the numbers match what a text editor
    // shows. A line end at the very end of the text starts no further line: "frame\n" is one line.
    while (!text.empty() || line == 0) {
        ++line;
        size_t end = text.find('\n');
        std::string_view content = text.substr(0, end);
        // The last line may have no line end. Then npos + 1 would wrap to 0 and substr would
        // return the same text again, and the loop would never finish.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string_view> words = Words(content);
        if (words.empty()) continue;
        StepParser parser(words);
        if (std::optional<Action> action = parser.Parse()) {
            // The step's text is rebuilt from its words, without comment or extra spaces: "
            // frames   3  # go" becomes "frames 3". The player shows this text when an expectation
            // does not hold.
            std::string written;
            for (std::string_view word : words)
                written += (written.empty() ? "" : " ") + std::string(word);
            script.steps.push_back({line, std::move(*action), std::move(written)});
        } else {
            // Parsing goes on after a bad line, so one run reports the errors of all lines.
            script.errors.push_back({line, std::move(parser.error)});
        }
    }
    // A script with a bad line is not played at all, not even its good beginning.
    if (!script.errors.empty()) script.steps.clear();
    return script;
}

// Case does not matter. The order of the tries does: a single character is always a letter or
// digit key, so "F" is the letter and "5" is the key 5, while code 5 has to be written 0x05. The
// result is -1 when nothing fits.
int KeyByName(std::string_view name) {
    std::string upper = Upper(name);
    for (const NamedKey& key : kKeys) {
        if (upper == key.name) return key.virtualKey;
    }
    // The virtual-key codes of digits and capital letters are their ASCII codes, so the
    // upper-cased character is the code itself: "a" gives 0x41.
    if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0]))) return upper[0];
    int function;
    if (upper.size() >= 2 && upper[0] == 'F' &&
        ParseNumber(std::string_view(upper).substr(1), function) && function >= 1 &&
        function <= 24) {
        // F1 is 0x70 and the codes run on without a gap, so F24 becomes 0x6F + 24 = 0x87.
        return 0x6F + function;
    }
    int code;
    // The prefix is compared as "0X" because the word was upper-cased. A code out of range, such
    // as 0x100, falls through to -1.
    if (upper.size() > 2 && upper.compare(0, 2, "0X") == 0) {
        if (ParseNumber(std::string_view(upper).substr(2), code, 16) && code >= 0x01 &&
            code <= 0xFE) {
            return code;
        }
    }
    return -1;
}

std::string KeyName(int virtualKey) {
    for (const NamedKey& key : kKeys) {
        if (key.virtualKey == virtualKey) return key.name;
    }
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
        return std::string(1, static_cast<char>(virtualKey));
    }
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return "F" + std::to_string(virtualKey - 0x6F);
    // KeyByName gives no code above 0xFE, so the mask changes nothing for a step that was parsed.
    return Hex(static_cast<uint32_t>(virtualKey & 0xFF), 2);
}

// The mode row answers to kRotateLabel besides its label in kMenuLabels; FormatStep writes it back
// with the latter. Only the given name is upper-cased, so a label with a small letter in it would
// never match.
int MenuRowByName(std::string_view name) {
    std::string upper = Upper(name);
    if (upper == editor::kRotateLabel) return editor::kRowMode;
    for (int row = 0; row < editor::kMenuRowCount; ++row) {
        if (upper == editor::kMenuLabels[row]) return row;
    }
    return -1;
}

namespace {

std::string FormatSaveFileStep(const SaveFileStep& step) {
    using Kind = SaveFileStep::Action;
    switch (step.action) {
        case Kind::None: return "savefile none";
        case Kind::Folder: return "savefile folder";
        case Kind::Empty: return "savefile empty";
        case Kind::Repeat: return "savefile repeat " + std::to_string(step.count);
        case Kind::Bytes: return "savefile bytes " + std::to_string(step.count);
        case Kind::Record: break;
    }
    const editor::PlacementRecord& record = step.record;
    // The fields must stand in the order StepParser::SaveFile reads them. Whole numbers are
    // written in decimal even if the script had them in hexadecimal: 0x2A17 comes back as 10775.
    std::string line = "savefile record " + std::to_string(record.placement.modelIndex) + " " +
                       std::to_string(record.placement.roomKey);
    for (float value : record.transform.position) line += " " + Decimal(value);
    for (float value : record.transform.rotation) line += " " + Decimal(value);
    return line;
}

}  // namespace

// Writes the parser's form of a step, not the script's own spelling. std::visit needs the same
// return type from every lambda, hence the std::string around plain literals; a new kind of Action
// needs its lambda here as well as its verb in StepParser::Parse.
std::string FormatStep(const Action& action) {
    auto number = [](int64_t value) { return std::to_string(value); };
    return std::visit(
        Overloaded{
            [&](const SetState& step) { return "state " + number(step.value); },
            [](const WaitAttached&) { return std::string("wait attached"); },
            [](const WaitTexture&) { return std::string("wait texture"); },
            [](const KeyStep& step) {
                const char* verb = step.action == KeyStep::Action::Down ? "down "
                                   : step.action == KeyStep::Action::Up ? "up "
                                                                        : "tap ";
                return verb + KeyName(step.virtualKey);
            },
            [](const Cursor& step) { return "cursor " + Decimal(step.x) + " " + Decimal(step.y); },
            [&](const Mouse& step) { return "mouse " + number(step.dx) + " " + number(step.dy); },
            [&](const Wheel& step) { return "wheel " + number(step.amount); },
            [&](const Frames& step) {
                // `frame` and `frames 1` parse to the same step, and both are written as `frame`.
                return step.count == 1 ? std::string("frame") : "frames " + number(step.count);
            },
            [&](const Drag& step) {
                return "drag " + number(step.dx) + " " + number(step.dy) + " " +
                       number(step.frames);
            },
            [&](const Click& step) {
                // A row outside the menu is written as "?" so that kMenuLabels is not read out of
                // bounds.
                bool row = step.row >= 0 && step.row < editor::kMenuRowCount;
                std::string line =
                    "click " + std::string(row ? editor::kMenuLabels[step.row] : "?");
                return step.times == 1 ? line : line + " " + number(step.times);
            },
            [](const Lack& step) { return "lack " + step.native; },
            [](const Ranked& step) { return std::string(step.on ? "ranked on" : "ranked off"); },
            [](const Kill&) { return std::string("kill"); },
            [](const Rebuild&) { return std::string("rebuild"); },
            [&](const SaveFileStep& step) { return FormatSaveFileStep(step); },
            [](const Expect& step) { return "expect " + FormatExpectation(step.what); },
        },
        action);
}

}  // namespace sandbox
