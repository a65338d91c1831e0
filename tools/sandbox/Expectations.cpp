/*
 * Turns the words of an expectation into a typed value, writes such a value back as words, and
 * tests it against the simulated host's world and the files a play leaves. ParseExpectation runs a
 * parser that walks the words once and returns a value only if no step failed. CheckExpectation
 * then picks the test by the value's type and returns nothing when it holds, or a sentence telling
 * what was found instead. What the menu and counter show is read from the drawn items of the last
 * frame, so those tests fail when nothing was drawn. The tests index tables with the model and row
 * numbers they are given, relying on the parser's range checks.
 */
#include "tools/sandbox/Expectations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bridge/SharedCell.h"
#include "editor/Menu.h"
#include "editor/ObjectTable.h"
#include "editor/SaveCopies.h"
#include "editor/SaveFormat.h"
#include "tools/sandbox/Outputs.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/ScriptWords.h"
#include "tools/sandbox/Visit.h"

namespace sandbox {

namespace {

using namespace words;
using namespace editor::hud;

constexpr float kDecimals = 0.001f;  // "to three decimals"
constexpr float kDrawnAt = 1e-4f;    // a text or box of the menu lies where the editor puts it

// Shown when the first word names no known form. Body decides what is really accepted, so a form
// added there must be added here too.
const char* kForms =
    "editor on|off, props N, prop HANDLE model M at X Y Z [rotation QX QY QZ QW], counter N, "
    "menu X|Y|Z|SNAP on|off, mode MOVE|ROTATE, model N, anchor X Y Z, offset X Y Z, "
    "save none|folder|bytes N, record I model M room R at X Y Z rotation QX QY QZ QW, "
    "copy N none|folder|bytes N, copy N record I ..., log COUNT LINE, "
    "thread running|killed|absent";

// Reads "expect" steps word by word; the first failure names the word.
class ExpectParser {
public:
    // Keeps references only: the words, the text they view and the error string must outlive the
    // parser. The error must be empty at the start, since any text in it counts as a failure and
    // makes Parse return nothing.
    ExpectParser(const std::vector<std::string_view>& words, std::string& error)
        : words_(words), error_(error) {}

    // The error string, not the value, decides success. After a failure the readers go on with
    // zeros or empty words, so Body may still return a value built from them; the last check
    // throws it away.
    std::optional<Expectation> Parse() {
        std::string what = Lower(Next("what to expect"));
        if (!error_.empty()) return std::nullopt;
        std::optional<Expectation> expectation = Body(what);
        // Each form takes just the words it needs, so a word left over means a mistyped step:
        // "props 3 4" stops at "4". Without this check the rest would be ignored silently.
        if (expectation && at_ < words_.size()) {
            Fail("expect " + what + ": " + Quoted(words_[at_]) + " is one word too many");
        }
        if (!error_.empty()) return std::nullopt;
        return expectation;
    }

private:
    // Picks the reader by the lower-cased first word, which Parse has already taken. Where a
    // braced value is built from several readers, the language evaluates them left to right, so
    // they take the words in script order.
    std::optional<Expectation> Body(const std::string& what) {
        if (what == "editor") return expect::Editor{OnOff()};
        if (what == "props") return expect::Props{Count()};
        if (what == "prop") return PropAt();
        if (what == "counter") return expect::Counter{Count()};
        if (what == "menu") return ToggleRow();
        if (what == "mode") return ModeLabel();
        if (what == "model") return expect::Model{ModelIndex()};
        if (what == "anchor") return expect::Anchor{Numbers<3>()};
        if (what == "offset") return expect::Offset{Numbers<3>()};
        if (what == "save") return SaveFile();
        if (what == "record") return RecordAt();
        if (what == "copy") return CopyOfSave();
        if (what == "log") return LogLine();
        if (what == "thread") return ThreadState();
        Fail("expect: nothing to expect of " + Quoted(what) + " (" + kForms + ")");
        return std::nullopt;
    }

    // Keeps only the first reason. Later readers fail as a result of the first one, and their
    // messages would hide the word that is really at fault.
    void Fail(std::string reason) {
        if (error_.empty()) error_ = std::move(reason);
    }
    // Past the last word it records the failure and returns an empty view, so callers need no
    // check of their own before using the result; they test the error before judging the word.
    std::string_view Next(const char* what) {
        if (at_ < words_.size()) return words_[at_++];
        Fail(std::string("expect: ") + what + " is missing");
        return {};
    }
    // Takes one word and compares it lower-cased, so the script may write it in any case but the
    // keyword passed here must itself be lower-case.
    void Keyword(const char* keyword) {
        std::string_view word = Next(keyword);
        if (error_.empty() && Lower(word) != keyword) {
            Fail("expect: " + Quoted(keyword) + " must come here, not " + Quoted(word));
        }
    }
    int32_t Whole(const char* what) {
        std::string_view word = Next(what);
        int32_t value = 0;
        if (error_.empty() && !ParseInt(word, value)) {
            Fail(std::string("expect: ") + what + " " + Quoted(word) + " is not a whole number");
        }
        return value;
    }
    // For numbers that may not be negative. The tests cast counts, byte sizes and record indices
    // to unsigned types, where -1 would become a huge number.
    int Count() {
        int32_t count = Whole("the count");
        if (error_.empty() && count < 0) Fail("expect: a count cannot be negative");
        return count;
    }
    // The range check matters beyond the message: the test of a prop uses this index directly in
    // the model catalogue.
    int ModelIndex() {
        int32_t index = Whole("the model");
        if (error_.empty() && !editor::InCatalogue(index)) {
            Fail("expect: the catalogue's models are 0 to " +
                 std::to_string(editor::kModelCount - 1) + ", not " + std::to_string(index));
        }
        return index;
    }
    // Reads exactly N numbers, leaving those after a failure at zero. Each missing or malformed
    // word goes through Fail, so the first one is reported.
    template <size_t N>
    std::array<float, N> Numbers() {
        std::array<float, N> values{};
        for (float& value : values) {
            std::string_view word = Next("a number");
            if (error_.empty() && !ParseAnyFloat(word, value)) {
                Fail("expect: " + Quoted(word) + " is not a number");
            }
        }
        return values;
    }
    bool OnOff() {
        std::string word = Lower(Next("on or off"));
        if (error_.empty() && word != "on" && word != "off") {
            Fail("expect: " + Quoted(word) + " is neither on nor off");
        }
        // Anything but "on" gives false, including an empty or wrong word; that is harmless
        // because the recorded error discards the result.
        return word == "on";
    }

    std::optional<Expectation> PropAt() {
        // The handle may be any whole number. An absent rotation stays empty, which tells the test
        // to leave the prop's rotation unchecked.
        expect::Prop prop{Whole("the prop's handle"), 0, {}, std::nullopt};
        Keyword("model");
        prop.model = ModelIndex();
        Keyword("at");
        prop.position = Numbers<3>();
        // The rotation is optional, but any further word must begin it: with words left, the next
        // has to be "rotation" and four numbers must follow.
        if (at_ < words_.size()) {
            Keyword("rotation");
            prop.rotation = Numbers<4>();
        }
        return prop;
    }
    std::optional<Expectation> ToggleRow() {
        std::string_view name = Next("the row");
        int row = MenuRowByName(name);
        // Only the toggle rows pass, though the menu has others such as MOVE and OBJECT. The bound
        // also protects the highlight colour table, which the test indexes by row.
        if (error_.empty() && (row < 0 || row >= kToggleRowCount)) {
            Fail("expect menu: " + Quoted(name) + " is no toggle row (X, Y, Z, SNAP)");
        }
        return expect::Toggle{row, OnOff()};
    }
    std::optional<Expectation> ModeLabel() {
        std::string label = Upper(Next("MOVE or ROTATE"));
        // The label is upper-cased and then compared with the editor's own label texts, so the
        // stored value can be compared directly with the text drawn in the row.
        if (error_.empty() && label != editor::kMenuLabels[editor::kRowMode] &&
            label != editor::kRotateLabel) {
            Fail("expect mode: " + Quoted(label) + " is neither MOVE nor ROTATE");
        }
        return expect::Mode{label};
    }
    std::optional<Expectation> SaveFile() {
        std::string kind = Lower(Next("none, folder or bytes"));
        if (kind == "none") return expect::Save{expect::Save::Kind::None};
        if (kind == "folder") return expect::Save{expect::Save::Kind::Folder};
        // Only "bytes" takes a further word. "none" and "folder" end the form, so a number after
        // them is reported by Parse as one word too many.
        if (kind == "bytes") return expect::Save{expect::Save::Kind::Bytes, Count()};
        Fail("expect save: " + Quoted(kind) + " is none of none, folder, bytes N");
        return std::nullopt;
    }
    // "copy N" and what "save" or "record" would expect of the save file.
    std::optional<Expectation> CopyOfSave() {
        // Copies start at 1 because 0 in an expectation stands for the save file itself.
        int copy = Count();
        if (error_.empty() && copy < 1) Fail("expect copy: copies are numbered from 1");
        // Looks at the next word without taking it, since SaveFile needs to read that word itself
        // when it is not "record". For "copy 2 bytes 48" it stays in place, and SaveFile returns
        // 48 bytes, to which copy 2 is then added.
        bool record = at_ < words_.size() && Lower(words_[at_]) == "record";
        if (record) ++at_;
        std::optional<Expectation> expectation = record ? RecordAt() : SaveFile();
        // The value must exist before it is looked into below, as dereferencing an empty optional
        // is undefined.
        if (!error_.empty() || !expectation) return std::nullopt;
        if (auto* save = std::get_if<expect::Save>(&*expectation)) save->copy = copy;
        if (auto* found = std::get_if<expect::Record>(&*expectation)) found->copy = copy;
        return expectation;
    }
    std::optional<Expectation> RecordAt() {
        expect::Record record{};
        record.index = Count();
        Keyword("model");
        // Read as a plain whole number, not through ModelIndex: this is compared with the raw
        // index in the file, so values outside the catalogue can be expected as well.
        record.model = Whole("the model index");
        Keyword("room");
        record.room = Whole("the room key");
        Keyword("at");
        record.position = Numbers<3>();
        Keyword("rotation");
        record.rotation = Numbers<4>();
        return record;
    }
    std::optional<Expectation> LogLine() {
        int count = Count();
        std::string line;
        // Takes all remaining words and joins them with one space each, so the line keeps its case
        // and Parse finds no word left over. A count of 0 expects the line not to be in the log.
        for (; at_ < words_.size(); ++at_) {
            if (!line.empty()) line += ' ';
            line += words_[at_];
        }
        if (error_.empty() && line.empty()) Fail("expect log: the line is missing");
        return expect::Log{count, line};
    }
    std::optional<Expectation> ThreadState() {
        std::string state = Lower(Next("running, killed or absent"));
        if (state == "running") return expect::Thread{expect::Thread::State::Running};
        if (state == "killed") return expect::Thread{expect::Thread::State::Killed};
        if (state == "absent") return expect::Thread{expect::Thread::State::Absent};
        Fail("expect thread: " + Quoted(state) + " is none of running, killed, absent");
        return std::nullopt;
    }

    const std::vector<std::string_view>& words_;
    std::string& error_;
    size_t at_ = 0;
};

// Names NaN explicitly so that the text does not depend on its sign or on the number formatting.
std::string Number(float value) { return std::isnan(value) ? "nan" : ThreeDecimals(value); }

// The pointer must lead to at least N floats; the template argument is the only length given.
// Spaces stand between the numbers, not around them.
template <size_t N>
std::string Numbers(const float* values) {
    std::string text;
    for (size_t i = 0; i < N; ++i) text += (i ? " " : "") + Number(values[i]);
    return text;
}

template <size_t N>
bool Close(const std::array<float, N>& expected, const float* found) {
    for (size_t i = 0; i < N; ++i) {
        bool same = std::isnan(expected[i]) ? std::isnan(found[i])
                                            : std::fabs(expected[i] - found[i]) <= kDecimals;
        if (!same) return false;
    }
    return true;
}

// Returns the first active camera in the map's order, or null if none is active. The pointer leads
// into the world and must not be kept past a change to its cameras.
const host::Camera* ActiveCamera(const host::World& world) {
    for (const auto& [handle, camera] : world.cameras) {
        if (camera.active) return &camera;
    }
    return nullptr;
}

bool Near(float a, float b) { return std::fabs(a - b) < kDrawnAt; }

// The last frame's drawing at one place of the menu.
const host::DrawItem* DrawnAt(const host::World& world, host::DrawItem::Kind kind, float x, float y,
                              const char* textKey = nullptr) {
    // The first item that matches kind, place and, if given, text key wins. The key separates
    // texts that share a place but are drawn by different means; null accepts any key.
    for (const host::DrawItem& item : world.drawList) {
        if (item.kind == kind && Near(item.x, x) && Near(item.y, y) &&
            (!textKey || item.textKey == textKey)) {
            return &item;
        }
    }
    return nullptr;
}

// Takes the box of the first row as the sign that the whole menu was drawn.
bool MenuDrawn(const host::World& world) {
    return DrawnAt(world, host::DrawItem::Kind::Rect, kRowCentreX, RowCentreY(0)) != nullptr;
}

std::string NotDrawn(const host::SimHost& host, const char* what) {
    return std::string(what) + " was not drawn in frame " + std::to_string(host.frame()) +
           " (the menu is drawn only while the editor is on, its texture has streamed in and "
           "the right button is up)";
}

using Failure = std::optional<std::string>;

// What the save file, or its copy, called `name`, is.
std::string SaveFileIs(const SaveFileFacts& content, const std::string& name) {
    using Kind = SaveFileContent::Kind;
    // The kinds other than a plain file return at once. A plain file leaves the switch to be told
    // by its size.
    switch (content.kind) {
        case Kind::None: return "there is no " + name;
        case Kind::Folder: return name + " is a folder";
        case Kind::Other:
        case Kind::Unreadable: return name + " is " + content.what;
        case Kind::File: break;
    }
    return name + " holds " + std::to_string(content.bytes) + " bytes";
}

// One call operator for each type of expectation, chosen by std::visit. Each returns nothing when
// the expectation holds and otherwise describes what was found. It refers to the site, which must
// outlive it, and the site must stay declared before the world, whose initializer reads it.
struct Checker {
    const ExpectationSite& site;
    const host::World& world = site.host.world;

    Failure operator()(const expect::Editor& expect) const {
        bool cameras = world.scriptedCamerasActive, control = world.player.control;
        bool hud = world.hudShown, radar = world.radarShown;
        // On and off each require all four states to agree. A mixture, such as scripted cameras
        // running while the HUD is still shown, is neither, so it fails both expectations and the
        // message tells all four.
        bool on = cameras && !control && !hud && !radar;
        bool off = !cameras && control && hud && radar;
        if (expect.on ? on : off) return std::nullopt;
        auto said = [](bool value, const char* yes, const char* no) { return value ? yes : no; };
        return std::string("the scripted cameras are ") + said(cameras, "on", "off") +
               ", the player " + said(control, "has", "has no") + " control, the HUD is " +
               said(hud, "shown", "hidden") + ", the radar " + said(radar, "shown", "hidden");
    }
    Failure operator()(const expect::Props& expect) const {
        size_t placed = world.PlacedProps().size();
        if (placed == static_cast<size_t>(expect.count)) return std::nullopt;
        return std::to_string(placed) + " placed props stand in the world";
    }
    Failure operator()(const expect::Prop& expect) const {
        const host::Prop* prop = world.FindProp(expect.handle);
        // A prop that exists but is not a placed one counts as missing, so the handle of some
        // other object in the world cannot satisfy the expectation.
        if (!prop || !host::IsPlacedProp(*prop)) {
            return "no placed prop " + std::to_string(expect.handle) + " stands in the world";
        }
        const float position[3] = {prop->position.x, prop->position.y, prop->position.z};
        // The expectation holds a catalogue index while the world holds the model value, so the
        // index is translated before comparing. The parser has checked its range.
        uint32_t model = editor::kModelCatalogue[expect.model];
        if (prop->model == model && Close(expect.position, position) &&
            (!expect.rotation || Close(*expect.rotation, prop->quaternion))) {
            return std::nullopt;
        }
        return "prop " + std::to_string(expect.handle) + " is " +
               CatalogueModel(prop->model).value_or("an uncatalogued model") + " at " +
               Numbers<3>(position) + " rotation " + Numbers<4>(prop->quaternion);
    }
    Failure operator()(const expect::Counter& expect) const {
        const host::DrawItem* counter =
            DrawnAt(world, host::DrawItem::Kind::Text, kCounterNumberX, kCounterY, "NUMBER");
        // Compares the drawn text, so what the player would see is tested. A counter that was not
        // drawn fails with its own message, whatever number is expected.
        if (!counter) return NotDrawn(site.host, "the counter");
        if (counter->text == std::to_string(expect.value)) return std::nullopt;
        return "the counter reads " + counter->text;
    }
    Failure operator()(const expect::Toggle& expect) const {
        // Needed for "off": with no menu drawn no highlight would be found, and the expectation
        // would hold without showing anything.
        if (!MenuDrawn(world)) return NotDrawn(site.host, "the menu");
        bool on = false;
        // Goes through all items instead of stopping at the first box, since several may lie at
        // the same row centre. The row is on if any of them has that row's highlight colour.
        for (const host::DrawItem& item : world.drawList) {
            on = on || (item.kind == host::DrawItem::Kind::Rect && Near(item.x, kRowCentreX) &&
                        Near(item.y, RowCentreY(expect.row)) &&
                        Colour{item.red, item.green, item.blue} == kHighlightColours[expect.row]);
        }
        if (on == expect.on) return std::nullopt;
        return std::string("the ") + editor::kMenuLabels[expect.row] + " row is " +
               (on ? "highlighted" : "not highlighted");
    }
    Failure operator()(const expect::Mode& expect) const {
        // The text lies kTextRaise off the row's centre, unlike the box, so the same shift must be
        // applied to find it.
        const host::DrawItem* label = DrawnAt(world, host::DrawItem::Kind::Text, kRowCentreX,
                                              RowCentreY(editor::kRowMode) - kTextRaise, "STRING");
        if (!label) return NotDrawn(site.host, "the MOVE row");
        if (label->text == expect.label) return std::nullopt;
        return "the row reads " + label->text;
    }
    Failure operator()(const expect::Model& expect) const {
        const host::DrawItem* number =
            DrawnAt(world, host::DrawItem::Kind::Text, kObjectNumberX,
                    RowCentreY(editor::kRowObject) - kTextRaise, "NUMBER");
        if (!number) return NotDrawn(site.host, "the OBJECT row's number");
        if (number->text == std::to_string(expect.index)) return std::nullopt;
        return "the OBJECT row shows " + number->text;
    }
    Failure operator()(const expect::Anchor& expect) const {
        const host::Camera* camera = ActiveCamera(world);
        // The anchor is found through the active camera: it is the prop that camera is attached
        // to. Having no active camera and having one attached to no known prop give the same
        // failure.
        const host::Prop* anchor = camera ? world.FindProp(camera->attachedTo) : nullptr;
        if (!anchor) return std::string("no active camera stands on an anchor");
        const float position[3] = {anchor->position.x, anchor->position.y, anchor->position.z};
        if (Close(expect.position, position)) return std::nullopt;
        return "the anchor stands at " + Numbers<3>(position);
    }
    Failure operator()(const expect::Offset& expect) const {
        const host::Camera* camera = ActiveCamera(world);
        if (!camera) return std::string("no camera is active");
        // Reads the offset stored in the camera's attachment, not a difference of world positions,
        // so this test does not need the anchor to exist.
        const float offset[3] = {camera->attachOffset.x, camera->attachOffset.y,
                                 camera->attachOffset.z};
        if (Close(expect.offset, offset)) return std::nullopt;
        return "the camera sits at " + Numbers<3>(offset) + " off its anchor";
    }
    // The save file, or its copy `copy`, and its name.
    std::filesystem::path SaveFileOrCopy(int copy) const {
        // CopyPath writes into this fixed buffer, so it has to hold kMaxPathSize characters. Copy
        // 0 is the save file itself and does not reach that call.
        char path[platform::kMaxPathSize];
        if (copy == 0 || !editor::save::CopyPath(site.saveFile.string().c_str(), copy, path)) {
            return site.saveFile;
        }
        return path;
    }
    // Copy 2 is called by the save file's name with ".2" added. This name serves only the
    // messages; the path comes from SaveFileOrCopy.
    static std::string SaveName(int copy) {
        return copy == 0 ? kSaveName : kSaveName + ("." + std::to_string(copy));
    }

    Failure operator()(const expect::Save& expect) const {
        SaveFileFacts content = LookAtSaveFile(SaveFileOrCopy(expect.copy));
        using Kind = SaveFileContent::Kind;
        bool holds = false;
        switch (expect.kind) {
            case expect::Save::Kind::None: holds = content.kind == Kind::None; break;
            case expect::Save::Kind::Folder: holds = content.kind == Kind::Folder; break;
            case expect::Save::Kind::Bytes:
                // The size is looked at only for a plain file, so a folder or an unreadable entry
                // cannot pass as "bytes 0".
                holds = content.kind == Kind::File &&
                        content.bytes == static_cast<uint64_t>(expect.bytes);
                break;
        }
        if (holds) return std::nullopt;
        return SaveFileIs(content, SaveName(expect.copy));
    }
    Failure operator()(const expect::Record& expect) const {
        const std::filesystem::path file = SaveFileOrCopy(expect.copy);
        std::optional<editor::PlacementRecord> read =
            ReadSaveRecord(file, static_cast<uint64_t>(expect.index));
        // With no record read, the file is looked at again to say why: either it is no plain file,
        // or the message gives how many whole records it holds.
        if (!read) {
            const std::string name = SaveName(expect.copy);
            SaveFileFacts content = LookAtSaveFile(file);
            if (content.kind != SaveFileContent::Kind::File) return SaveFileIs(content, name);
            return name + " holds " + std::to_string(content.wholeRecords()) + " whole records";
        }
        const editor::PlacementRecord& record = *read;
        const editor::Transform& transform = record.transform;
        // Model and room must match exactly, position and rotation within the tolerance of Close.
        // The message repeats all four, since any of them may be the one that differs.
        if (record.placement.modelIndex == expect.model &&
            record.placement.roomKey == expect.room && Close(expect.position, transform.position) &&
            Close(expect.rotation, transform.rotation)) {
            return std::nullopt;
        }
        return "record " + std::to_string(expect.index) + " is model " +
               std::to_string(record.placement.modelIndex) + " room " +
               std::to_string(record.placement.roomKey) + " at " + Numbers<3>(transform.position) +
               " rotation " + Numbers<4>(transform.rotation);
    }
    Failure operator()(const expect::Log& expect) const {
        std::vector<std::string> lines = ReadLines(site.log);
        // Skips the header lines so they are not counted. The minimum keeps the start inside the
        // list when the log is empty or shorter than its header.
        auto body = lines.begin() + std::min(lines.size(), kLogHeaderLines);
        // Only whole lines that are exactly equal count; a line that merely contains the expected
        // text does not.
        auto count = std::count(body, lines.end(), expect.line);
        if (count == expect.count) return std::nullopt;
        return "the log holds that line " + std::to_string(count) + " times";
    }
    Failure operator()(const expect::Thread& expect) const {
        using State = expect::Thread::State;
        State state = State::Absent;
        // A negative slot means the host's table has no such thread. It must be tested first,
        // because the slot is then used to fetch the thread.
        int slot = site.host.ForeignSlot();
        if (slot >= 0) {
            // Every state other than killed is reported as running, so the expectation does not
            // tell a waiting thread from an active one.
            bool killed =
                LoadShared(site.host.ForeignThreadIn(slot)->state) == GameTypes::kStateKilled;
            state = killed ? State::Killed : State::Running;
        }
        if (state == expect.state) return std::nullopt;
        return std::string("the editor thread is ") + (state == State::Absent
                                                           ? "not in the host's table"
                                                       : state == State::Killed ? "killed"
                                                                                : "running");
    }
};

}  // namespace

// On failure returns nothing and leaves the reason in the error string, which the caller must pass
// in empty.
std::optional<Expectation> ParseExpectation(const std::vector<std::string_view>& words,
                                            std::string& error) {
    return ExpectParser(words, error).Parse();
}

// Writes the same forms the parser reads, so a change to one side's words or their order needs the
// same change on the other.
std::string FormatExpectation(const Expectation& expectation) {
    // Puts a space before each number, which is why the words before it, such as "at" and
    // "rotation", are written without one after them.
    auto numbers = [](const auto& values) {
        std::string text;
        for (float value : values) text += " " + Decimal(value);
        return text;
    };
    auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
    return std::visit(
        Overloaded{
            [&](const expect::Editor& e) { return "editor " + onOff(e.on); },
            [](const expect::Props& e) { return "props " + std::to_string(e.count); },
            [&](const expect::Prop& e) {
                std::string text = "prop " + std::to_string(e.handle) + " model " +
                                   std::to_string(e.model) + " at" + numbers(e.position);
                return e.rotation ? text + " rotation" + numbers(*e.rotation) : text;
            },
            [](const expect::Counter& e) { return "counter " + std::to_string(e.value); },
            [&](const expect::Toggle& e) {
                return "menu " + std::string(editor::kMenuLabels[e.row]) + " " + onOff(e.on);
            },
            [](const expect::Mode& e) { return "mode " + e.label; },
            [](const expect::Model& e) { return "model " + std::to_string(e.index); },
            [&](const expect::Anchor& e) { return "anchor" + numbers(e.position); },
            [&](const expect::Offset& e) { return "offset" + numbers(e.offset); },
            [](const expect::Save& e) {
                // Copy 0 is written as "save" and any other as "copy N", so 48 bytes expected of
                // copy 2 give "copy 2 bytes 48".
                std::string what = e.copy ? "copy " + std::to_string(e.copy) : "save";
                switch (e.kind) {
                    case expect::Save::Kind::None: return what + " none";
                    case expect::Save::Kind::Folder: return what + " folder";
                    case expect::Save::Kind::Bytes: break;
                }
                return what + " bytes " + std::to_string(e.bytes);
            },
            [&](const expect::Record& e) {
                // A record of the save file itself begins directly with "record"; the copy's
                // number goes in front only when it is not 0.
                return (e.copy ? "copy " + std::to_string(e.copy) + " " : std::string()) +
                       "record " + std::to_string(e.index) + " model " + std::to_string(e.model) +
                       " room " + std::to_string(e.room) + " at" + numbers(e.position) +
                       " rotation" + numbers(e.rotation);
            },
            [](const expect::Log& e) { return "log " + std::to_string(e.count) + " " + e.line; },
            [](const expect::Thread& e) {
                // The literals are wrapped in std::string because std::visit requires every
                // alternative to return the same type.
                switch (e.state) {
                    case expect::Thread::State::Running: return std::string("thread running");
                    case expect::Thread::State::Killed: return std::string("thread killed");
                    case expect::Thread::State::Absent: break;
                }
                return std::string("thread absent");
            },
        },
        expectation);
}

std::optional<std::string> CheckExpectation(const Expectation& expectation,
                                            const ExpectationSite& site) {
    // The temporary checker lives until the visit ends, and the failure it returns is a string of
    // its own, so nothing refers to the checker afterwards.
    return std::visit(Checker{site}, expectation);
}

}  // namespace sandbox
