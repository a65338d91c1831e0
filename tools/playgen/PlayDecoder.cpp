/*
 * Turns bytes into steps of a play and lists of steps back into such bytes. A step's first byte
 * picks its kind by weight and the following bytes fill in its arguments, so whatever the bytes
 * are, some step results. After a fixed opening, PlayDecoder decodes one step per call against the
 * play as it stands, so each step must be played before the next is asked for. What the play's
 * state rules out becomes a plain frame or another save file step, and a frame budget bounds the
 * length. Encoder writes the same forms, so the two sides must change together.
 */
#include "tools/playgen/PlayDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "host/NativeRegistry.h"
#include "host/World.h"
#include "tools/sandbox/Visit.h"

namespace playgen {

namespace {

namespace fs = std::filesystem;
using namespace sandbox;

// The kinds of step, each with its share of the 256 values of a step's first byte.
enum class Kind : uint8_t {
    Frame,
    Frames,
    Click,
    Cursor,
    Down,
    Up,
    Tap,
    Mouse,
    Wheel,
    Drag,
    Ranked,
    State,
    Kill,
    Rebuild,
    Lack,
    SaveFile,
    WaitTexture,
    WaitAttached,
};
struct Share {
    Kind kind;
    int values;
};
// KindOf walks these rows in order, so each kind owns a run of codes: Frame 0..23, Frames 24..41,
// Click 42..119. Moving a row or changing a share gives the same bytes another meaning.
constexpr std::array<Share, 18> kShares = {{
    {Kind::Frame, 24},
    {Kind::Frames, 18},
    {Kind::Click, 78},
    {Kind::Cursor, 14},
    {Kind::Down, 16},
    {Kind::Up, 16},
    {Kind::Tap, 14},
    {Kind::Mouse, 12},
    {Kind::Wheel, 8},
    {Kind::Drag, 20},
    {Kind::Ranked, 5},
    {Kind::State, 11},
    {Kind::Kill, 2},
    {Kind::Rebuild, 2},
    {Kind::Lack, 1},
    {Kind::SaveFile, 11},
    {Kind::WaitTexture, 2},
    {Kind::WaitAttached, 2},
}};
// A smaller sum would leave codes at the end that fall back to Frame; a larger one would put the
// last kinds wholly or partly out of a byte's reach.
static_assert([] {
    int sum = 0;
    for (const Share& share : kShares) sum += share.values;
    return sum == 256;
}());

// Takes the shares off the code one by one until it falls inside one. Code 50 loses 24 and 18, and
// the 8 left is below Click's 78.
Kind KindOf(uint8_t code) {
    int left = code;
    for (const Share& share : kShares) {
        if (left < share.values) return share.kind;
        left -= share.values;
    }
    return Kind::Frame;
}

// Adds up the shares before `kind`, which gives the lowest code that KindOf maps to it: 24 + 18 =
// 42 for Click.
uint8_t CodeOf(Kind kind) {
    int code = 0;
    for (const Share& share : kShares) {
        if (share.kind == kind) break;
        code += share.values;
    }
    return static_cast<uint8_t>(code);
}

// Rows by how often a random click aims at them: mostly what fills the table.
constexpr int kRowCodes = 192;  // codes below pick from kRowMix; from it on, row = code - it
// The 192 codes make six rounds of these 32 entries, so the weights are exact: spawn's 8 entries
// get 48 codes, load's single one 6.
constexpr std::array<int, 32> kRowMix = {
    editor::kRowSpawn,  editor::kRowSpawn,  editor::kRowSpawn,  editor::kRowSpawn,
    editor::kRowSpawn,  editor::kRowSpawn,  editor::kRowSpawn,  editor::kRowSpawn,
    editor::kRowClone,  editor::kRowClone,  editor::kRowClone,  editor::kRowClone,
    editor::kRowClone,  editor::kRowLockX,  editor::kRowLockY,  editor::kRowLockZ,
    editor::kRowSnap,   editor::kRowSnap,   editor::kRowMode,   editor::kRowMode,
    editor::kRowObject, editor::kRowObject, editor::kRowObject, editor::kRowDelete,
    editor::kRowDelete, editor::kRowDelete, editor::kRowDelete, editor::kRowSave,
    editor::kRowSave,   editor::kRowSave,   editor::kRowLoad,   editor::kRowClear,
};

// The keys the editor polls, by how often a random key step takes them: F12 rarely, or the
// editor would be off half the time; a code from kKeyCodes on is followed by any key's code.
constexpr int kKeyCodes = 224;
// The 224 codes make 14 rounds of these 16 entries, so F12 gets 14 of a byte's 256 values.
constexpr std::array<int, 16> kKeys = {
    editor::keys::kF12,        editor::keys::kLeftButton,  editor::keys::kLeftButton,
    editor::keys::kLeftButton, editor::keys::kRightButton, editor::keys::kShift,
    editor::keys::kShift,      editor::keys::kControl,     editor::keys::kControl,
    editor::keys::kW,          editor::keys::kA,           editor::keys::kS,
    editor::keys::kD,          editor::keys::kW,           editor::keys::kD,
    editor::keys::kLeftButton,
};

// Counts: one byte each, as far as these reach.
constexpr int kMaxFrames = 32;  // `frames` (from 2 on; one frame is `frame`)
constexpr int kMaxDragFrames = 24;
constexpr int kMaxClicks = 16;
constexpr int kMaxRepeats = 256;   // `savefile repeat`: past the table's 100 rows
constexpr int kMaxZeroBytes = 64;  // `savefile bytes`
// LOAD is clicked while the world holds fewer props than this: ten LOADs of a full file.
constexpr size_t kMaxWorldProps = 10 * editor::kTableRows;
// Records are appended to the save file while it holds fewer than this many.
constexpr uintmax_t kMaxSavedRecords = 2 * editor::kTableRows;

// One `ranked` in this many is `ranked on`: a random play is not mostly ranked.
constexpr int kRankedOdds = 4;

// `state` values: codes below kStateCodes give -1..4, the states a game goes through.
constexpr int kStateCodes = 240;
constexpr int kStateValues = 6;

// Integers: one byte for -64..63, two for -16256..16255, else five.
constexpr int kSmallBias = 64;
constexpr int kMediumBias = 0x3F80;
constexpr uint8_t kFullInt = 0xFF;

// Cursor positions: aimed at a row (with an offset in these steps, to reach its hit box's
// edges), on a grid reaching past the screen, or any finite number.
enum class CursorForm : uint8_t { AtRow, Grid, Exact, Count };
constexpr float kAimStep = 0.0005f;
constexpr float kGridFrom = -0.25f, kGridSpan = 1.5f;
constexpr float kOffScreen = 2.0f;  // where an exact form that is no finite number puts it

// UsableToo decodes just as Usable does, which gives that form two of the eight values. The
// numbers are part of the byte format, and the modulus of 8 in PlayDecoder::SaveFile has to follow
// the count here.
enum class SaveForm : uint8_t { None, Folder, Empty, Usable, Exact, Repeat, Bytes, UsableToo };

// Any number a play script can write: every NaN is the one that `nan` reads as.
float Writable(uint32_t bits) {
    float value = std::bit_cast<float>(bits);
    return std::isnan(value) ? std::numeric_limits<float>::quiet_NaN() : value;
}

float Finite(uint32_t bits) {
    float value = std::bit_cast<float>(bits);
    return std::isfinite(value) ? value : kOffScreen;
}

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The division drops a partial record at the end, and a file that cannot be measured, such as a
// missing one, counts as holding none.
uintmax_t WholeRecords(const fs::path& path) {
    std::error_code error;
    uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size / editor::save::kRecordBytes;
}

}  // namespace

// Data that has run out reads as zeros, so a step cut off in the middle still decodes, with zeros
// for the rest of its arguments. An endless source draws from the generator instead and never gets
// there.
uint8_t ByteSource::Byte() {
    if (endless_) return static_cast<uint8_t>(random_());
    return next_ < size_ ? data_[next_++] : 0;
}

// Low byte first, as Encoder::Word writes it: 1, 2, 0, 0 gives 0x0201.
uint32_t ByteSource::Word() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(Byte()) << (8 * i);
    return word;
}

PlayDecoder::PlayDecoder(ByteSource& bytes, int frameBudget, Opening opening)
    : bytes_(bytes), framesLeft_(frameBudget), opening_(opening) {}

// The opening is queued on the first call and handed out ahead of the end test, so even an empty
// source or a tiny budget yields it whole.
std::optional<Action> PlayDecoder::Next(const InProcessPlay& play) {
    if (!started_) {
        started_ = true;
        queued_ = {SetState{1}, WaitAttached{}};
        // With SwitchOn the test stops at its left side and no byte is read; otherwise the first
        // byte is spent here. Encoder puts a 0 in that place, so its output needs an opening that
        // reads it: under SwitchOn that 0 would be taken as a Frame step.
        if (opening_ == Opening::SwitchOn || (bytes_.Byte() & 1)) {
            queued_.insert(queued_.end(), {KeyStep{KeyStep::Action::Tap, editor::keys::kF12},
                                           Frames{1}, WaitTexture{}});
        }
    }
    if (!queued_.empty()) {
        Action next = queued_.front();
        queued_.pop_front();
        // The queued step goes out unshortened; Budget is called only to record its cost.
        if (std::holds_alternative<Frames>(next)) Budget(1);
        if (std::holds_alternative<WaitTexture>(next)) Budget(host::World::kStreamFrames);
        return next;
    }
    if (bytes_.Exhausted() || framesLeft_ <= 0) return std::nullopt;
    return Decode(play);
}

// Shortens a request to what is left: with 5 left, 24 gives 5, and Next then ends the play. It
// grants at least 1 even when nothing is left, so the opening can push framesLeft_ below 0, which
// is why Next tests for <= 0.
int PlayDecoder::Budget(int frames) {
    frames = std::max(1, std::min(frames, framesLeft_));
    framesLeft_ -= frames;
    return frames;
}

// The first byte tells the length. 0x50 alone is 80 - 64 = 16; 0xC0 0xAC is 0x40AC less 0x3F80,
// which is 300; 0xFF hands over to a full word.
int32_t PlayDecoder::Int() {
    uint8_t form = bytes_.Byte();
    if (form < 0x80) return form - kSmallBias;
    if (form != kFullInt) return (((form - 0x80) << 8) | bytes_.Byte()) - kMediumBias;
    return static_cast<int32_t>(bytes_.Word());
}

// From code 224 on a raw byte follows, clamped so that 0 becomes 0x01 and 0xFF becomes 0xFE.
int PlayDecoder::Key() {
    uint8_t code = bytes_.Byte();
    if (code < kKeyCodes) return kKeys[code % kKeys.size()];
    return std::clamp<int>(bytes_.Byte(), 0x01, 0xFE);
}

Action PlayDecoder::CursorStep() {
    switch (static_cast<CursorForm>(bytes_.Byte() % static_cast<int>(CursorForm::Count))) {
        case CursorForm::AtRow: {
            editor::hud::ScreenPoint aim =
                editor::hud::AimAtRow(bytes_.Byte() % editor::kMenuRowCount);
            float dx = static_cast<int8_t>(bytes_.Byte()) * kAimStep;
            float dy = static_cast<int8_t>(bytes_.Byte()) * kAimStep;
            return Cursor{aim.x + dx, aim.y + dy};
        }
        case CursorForm::Grid: {
            // Byte 0 gives -0.25 and byte 255 gives 1.25.
            float x = kGridFrom + kGridSpan * bytes_.Byte() / 255.0f;
            float y = kGridFrom + kGridSpan * bytes_.Byte() / 255.0f;
            return Cursor{x, y};
        }
        default: {
            float x = Finite(bytes_.Word());
            return Cursor{x, Finite(bytes_.Word())};
        }
    }
}

// Reads the step whole and only then checks it against the file, so a step that gets replaced has
// used the same bytes and those after it decode alike.
Action PlayDecoder::SaveFile(const InProcessPlay& play) {
    using Step = SaveFileStep::Action;
    auto form = static_cast<SaveForm>(bytes_.Byte() % 8);
    SaveFileStep step{Step::None};
    switch (form) {
        case SaveForm::None: break;
        case SaveForm::Folder: step.action = Step::Folder; break;
        case SaveForm::Empty: step.action = Step::Empty; break;
        case SaveForm::Usable:
        case SaveForm::UsableToo: {
            // Near the player, where a spawn would put it.
            step.action = Step::Record;
            editor::PlacementRecord& record = step.record;
            // Braces evaluate from left to right, so the model's byte is sure to be read before
            // the room's. As function arguments in parentheses their order would be open, and the
            // same bytes could give different plays.
            record.placement = {bytes_.Byte() % editor::kModelCount,
                                (bytes_.Byte() & 1) ? play.host.world.player.roomKey : 0};
            record.transform.position[0] = 100.0f + bytes_.Byte();
            record.transform.position[1] = -60.0f + bytes_.Byte() / 4.0f;
            record.transform.position[2] = 10.0f + bytes_.Byte() / 32.0f;
            record.transform.rotation[3] = 1.0f;
            break;
        }
        case SaveForm::Exact: {
            step.action = Step::Record;
            editor::PlacementRecord& record = step.record;
            record.placement = {static_cast<int32_t>(bytes_.Word()),
                                static_cast<int32_t>(bytes_.Word())};
            for (float& value : record.transform.position) value = Writable(bytes_.Word());
            for (float& value : record.transform.rotation) value = Writable(bytes_.Word());
            break;
        }
        case SaveForm::Repeat:
            step.action = Step::Repeat;
            step.count = 1 + bytes_.Byte() % kMaxRepeats;
            break;
        case SaveForm::Bytes:
            step.action = Step::Bytes;
            step.count = 1 + bytes_.Byte() % kMaxZeroBytes;
            break;
    }
    // What the sandbox cannot append to: a folder, or a file without a whole record to repeat.
    bool appends =
        step.action == Step::Record || step.action == Step::Repeat || step.action == Step::Bytes;
    // This test comes first because WholeRecords has no useful answer for a folder.
    if (appends && IsFolder(play.saveFile())) return SaveFileStep{Step::None};
    // A missing file lands here as well, since its count is 0.
    if (step.action == Step::Repeat && WholeRecords(play.saveFile()) == 0) {
        return SaveFileStep{Step::Empty};
    }
    // A file far past the table's rows says nothing more, and each step reads it whole.
    if (appends && WholeRecords(play.saveFile()) >= kMaxSavedRecords) {
        // The count is taken before the step, so at 199 records a Repeat of 256 still goes through
        // and only the next append is turned away.
        return SaveFileStep{Step::Empty};
    }
    return step;
}

// The code indexes the names the host has at this moment, so the same byte can mean another native
// later in the play. It is read before the list is tested, and so is spent even when no native is
// left.
Action PlayDecoder::Lack(const InProcessPlay& play) {
    std::vector<std::string> present = play.host.natives.Names();
    uint8_t code = bytes_.Byte();
    if (present.empty()) return Frames{Budget(1)};
    return sandbox::Lack{present[code % present.size()]};
}

// Next calls this only while frames are left, and each path calls Budget at most once, so the
// budget cannot fall below 0 here. Key, cursor, mouse and save file steps take nothing from it.
Action PlayDecoder::Decode(const InProcessPlay& play) {
    switch (KindOf(bytes_.Byte())) {
        case Kind::Frame: return Frames{Budget(1)};
        case Kind::Frames: return Frames{Budget(2 + bytes_.Byte() % (kMaxFrames - 1))};
        case Kind::Click: {
            uint8_t code = bytes_.Byte();
            // Codes from 192 on name the row itself, which is how the encoder reaches one without
            // the mix.
            int row = code < kRowCodes ? kRowMix[code % kRowMix.size()]
                                       : (code - kRowCodes) % editor::kMenuRowCount;
            int times = 1 + bytes_.Byte() % kMaxClicks;
            // Every LOAD leaves the props it no longer tracks in the world, and the host's work
            // grows with them: past a limit a play loads no more.
            if (row == editor::kRowLoad && play.host.world.props.size() >= kMaxWorldProps) {
                // The refused clicks are charged as the same number of frames.
                return Frames{Budget(times)};
            }
            return Click{row, Budget(times)};
        }
        case Kind::Cursor: return CursorStep();
        case Kind::Down: return KeyStep{KeyStep::Action::Down, Key()};
        case Kind::Up: return KeyStep{KeyStep::Action::Up, Key()};
        case Kind::Tap: return KeyStep{KeyStep::Action::Tap, Key()};
        case Kind::Mouse: {
            int32_t dx = Int();
            return Mouse{dx, Int()};
        }
        case Kind::Wheel: return Wheel{Int()};
        case Kind::Drag: {
            int32_t dx = Int();
            int32_t dy = Int();
            return Drag{dx, dy, Budget(1 + bytes_.Byte() % kMaxDragFrames)};
        }
        case Kind::Ranked: return Ranked{bytes_.Byte() % kRankedOdds == 0};
        case Kind::State: {
            uint8_t code = bytes_.Byte();
            // Code 3 gives state 2; from 240 on an Int follows, which can hold any state.
            int32_t state = code < kStateCodes ? code % kStateValues - 1 : Int();
            // The host's counter has run past its table: no insertion can find a slot now.
            if (play.StateLeavesThreadOut(state)) return Frames{Budget(1)};
            return SetState{state};
        }
        case Kind::Kill:
            if (play.ThreadInTable()) return sandbox::Kill{};
            return Frames{Budget(1)};
        case Kind::Rebuild: return sandbox::Rebuild{};
        case Kind::Lack: return Lack(play);
        case Kind::SaveFile: return SaveFile(play);
        case Kind::WaitTexture:
            // The host streams the texture in once the editor asked for it; else it never comes.
            if (play.host.world.textureRequested) {
                // The charge is the full streaming time, however much of it has already passed.
                Budget(host::World::kStreamFrames);
                return WaitTexture{};
            }
            return Frames{Budget(1)};
        case Kind::WaitAttached:
            if (play.ThreadInTable()) return WaitAttached{};
            return Frames{Budget(1)};
    }
    return Frames{Budget(1)};
}

namespace {

// The encoder's side of the forms above.
class Encoder {
public:
    // Builds a world of its own just to learn the names of its natives; only the names outlive the
    // constructor. The indexes written for Lack fit a play whose host lists the same names in the
    // same order.
    Encoder() {
        host::Input input;
        host::World world(input);
        host::NativeRegistry registry;
        world.RegisterNatives(registry);
        present_ = registry.Names();
        bytes.push_back(0);  // the play switches nothing on by itself
    }

    // Writes one step in the form Decode reads, split into several where a count is too long for
    // one. An Expect leaves no bytes, as there is no kind for it.
    void Step(const Action& action) {
        std::visit(Overloaded{
                       [&](const SetState& step) {
                           Code(Kind::State);
                           // The six common states go out as value + 1, so -1 is 0 and 4 is 5,
                           // which Decode's modulus leaves alone.
                           if (step.value >= -1 && step.value < kStateValues - 1) {
                               Put(step.value + 1);
                           } else {
                               Put(kStateCodes);
                               Int(step.value);
                           }
                       },
                       [&](const WaitAttached&) { Code(Kind::WaitAttached); },
                       [&](const WaitTexture&) { Code(Kind::WaitTexture); },
                       [&](const KeyStep& step) {
                           Code(step.action == KeyStep::Action::Down ? Kind::Down
                                : step.action == KeyStep::Action::Up ? Kind::Up
                                                                     : Kind::Tap);
                           auto known = std::find(kKeys.begin(), kKeys.end(), step.virtualKey);
                           if (known != kKeys.end()) {
                               Put(static_cast<int>(known - kKeys.begin()));
                           } else {
                               Put(kKeyCodes);
                               Put(step.virtualKey);
                           }
                       },
                       [&](const Cursor& step) {
                           Code(Kind::Cursor);
                           Put(static_cast<int>(CursorForm::Exact));
                           Word(std::bit_cast<uint32_t>(step.x));
                           Word(std::bit_cast<uint32_t>(step.y));
                       },
                       [&](const Mouse& step) {
                           Code(Kind::Mouse);
                           Int(step.dx);
                           Int(step.dy);
                       },
                       [&](const Wheel& step) {
                           Code(Kind::Wheel);
                           Int(step.amount);
                       },
                       [&](const Frames& step) {
                           // A count of 65 goes out as 32, 32 and a single Frame, because the
                           // Frames form starts at 2.
                           for (int left = step.count; left > 0;) {
                               int frames = std::min(left, kMaxFrames);
                               if (frames == 1) {
                                   Code(Kind::Frame);
                               } else {
                                   Code(Kind::Frames);
                                   Put(frames - 2);
                               }
                               left -= frames;
                           }
                       },
                       [&](const Drag& step) {
                           for (int left = step.frames; left > 0; left -= kMaxDragFrames) {
                               Code(Kind::Drag);
                               Int(step.dx);
                               Int(step.dy);
                               Put(std::min(left, kMaxDragFrames) - 1);
                           }
                       },
                       [&](const Click& step) {
                           // Counts are stored less one: 20 clicks become steps of 16 and 4,
                           // written as 15 and 3.
                           for (int left = step.times; left > 0; left -= kMaxClicks) {
                               Code(Kind::Click);
                               Put(kRowCodes + step.row);
                               Put(std::min(left, kMaxClicks) - 1);
                           }
                       },
                       [&](const sandbox::Lack& step) {
                           // Looked up before Code writes anything, so an unknown native leaves no
                           // half step in the bytes.
                           auto native = std::find(present_.begin(), present_.end(), step.native);
                           if (native == present_.end()) return;
                           Code(Kind::Lack);
                           Put(static_cast<int>(native - present_.begin()));
                           // The erased name shifts those behind it, as the decoder's shorter list
                           // will: of A, B and C, lacking B writes 1, and lacking C after that
                           // writes 1 again.
                           present_.erase(native);
                       },
                       [&](const Ranked& step) {
                           Code(Kind::Ranked);
                           Put(step.on ? 0 : 1);
                       },
                       [&](const sandbox::Kill&) { Code(Kind::Kill); },
                       [&](const sandbox::Rebuild&) { Code(Kind::Rebuild); },
                       [&](const SaveFileStep& step) { SaveFile(step); },
                       [](const Expect&) {},
                   },
                   action);
    }

    std::vector<uint8_t> bytes;

private:
    void Put(int byte) { bytes.push_back(static_cast<uint8_t>(byte)); }
    void Code(Kind kind) { Put(CodeOf(kind)); }
    void Word(uint32_t word) {
        for (int i = 0; i < 4; ++i) Put(static_cast<int>(word >> (8 * i)) & 0xFF);
    }
    void Int(int32_t value) {
        if (value >= -kSmallBias && value < kSmallBias) {
            Put(value + kSmallBias);
        } else if (value >= -kMediumBias && value < 0x7F00 - kMediumBias) {
            // 300 + 16256 is 0x40AC, written as 0xC0 and 0xAC. The bound above keeps the first
            // byte at 0xFE or less, so it cannot be mistaken for kFullInt.
            int biased = value + kMediumBias;
            Put(0x80 + (biased >> 8));
            Put(biased & 0xFF);
        } else {
            Put(kFullInt);
            Word(static_cast<uint32_t>(value));
        }
    }
    void SaveFile(const SaveFileStep& step) {
        using Step = SaveFileStep::Action;
        auto form = [&](SaveForm saveForm) {
            Code(Kind::SaveFile);
            Put(static_cast<int>(saveForm));
        };
        switch (step.action) {
            case Step::None: form(SaveForm::None); break;
            case Step::Folder: form(SaveForm::Folder); break;
            case Step::Empty: form(SaveForm::Empty); break;
            case Step::Record: {
                // A record goes out as Exact because the Usable forms reach only a few values. The
                // fields must keep the order in which PlayDecoder::SaveFile reads them.
                form(SaveForm::Exact);
                const editor::PlacementRecord& record = step.record;
                Word(static_cast<uint32_t>(record.placement.modelIndex));
                Word(static_cast<uint32_t>(record.placement.roomKey));
                for (float value : record.transform.position) Word(std::bit_cast<uint32_t>(value));
                for (float value : record.transform.rotation) Word(std::bit_cast<uint32_t>(value));
                break;
            }
            case Step::Repeat:
                for (int left = step.count; left > 0; left -= kMaxRepeats) {
                    form(SaveForm::Repeat);
                    Put(std::min(left, kMaxRepeats) - 1);
                }
                break;
            case Step::Bytes:
                for (int left = step.count; left > 0; left -= kMaxZeroBytes) {
                    form(SaveForm::Bytes);
                    Put(std::min(left, kMaxZeroBytes) - 1);
                }
                break;
        }
    }

    std::vector<std::string> present_;  // the natives the host still has
};

}  // namespace

// Decoding the result need not give the same list: long steps come back in parts, and the play's
// state or budget may replace or shorten others.
std::vector<uint8_t> EncodePlay(const std::vector<Action>& steps) {
    // One encoder serves the whole list, because the natives already lacking decide the indexes of
    // later Lack steps.
    Encoder encoder;
    for (const Action& step : steps) encoder.Step(step);
    return encoder.bytes;
}

}  // namespace playgen
