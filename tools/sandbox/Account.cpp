#include "tools/sandbox/Account.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "editor/Menu.h"
#include "editor/SaveFormat.h"
#include "host/WorldMath.h"
#include "tools/sandbox/ScriptWords.h"

namespace sandbox {

namespace {

using namespace editor::hud;
using editor::save::Verdict;
using words::Hex;
using words::ThreeDecimals;

constexpr size_t kListLimit = 12;       // props listed at the end before "and n more"
constexpr size_t kViolationLimit = 10;  // contract breaches listed
// Changes of one thing that follow each other within this many frames are told as one: a
// snapped rotation steps only every 10 frames.
constexpr uint64_t kRunGap = 10;
constexpr uint64_t kLast = std::numeric_limits<uint64_t>::max();

// Numbers are printed by the C++ library's own conversion, which both builds share, so that
// equal bits give equal texts.
std::string Fixed(double value, int decimals) {
    char text[64];
    auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string Point(const float* xyz) {
    return "(" + ThreeDecimals(xyz[0]) + ", " + ThreeDecimals(xyz[1]) + ", " +
           ThreeDecimals(xyz[2]) + ")";
}

std::string Plural(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Model(uint32_t hash) {
    return words::CatalogueModel(hash).value_or("model " + Hex(hash));
}

// A quaternion as the turn it makes from upright: its angle and axis.
std::string Turn(const float* quaternion) {
    double x = quaternion[0], y = quaternion[1], z = quaternion[2], w = quaternion[3];
    if (w < 0) x = -x, y = -y, z = -z, w = -w;  // q and -q turn alike
    double sine = std::sqrt(x * x + y * y + z * z);
    double half = host::math::Atan2(sine, w);
    double degrees = 2.0 * half * 180.0 / 3.14159265358979323846;
    if (degrees < 0.05) return "upright";
    float axis[3] = {static_cast<float>(x / sine), static_cast<float>(y / sine),
                     static_cast<float>(z / sine)};
    return "turned " + Fixed(degrees, 1) + " degrees about " + Point(axis);
}

float FloatArg(const host::NativeCallRecord& call, size_t index) {
    return index < call.args.size() ? native_word::ToFloat(call.args[index].word) : 0.0f;
}
int32_t IntArg(const host::NativeCallRecord& call, size_t index) {
    if (index >= call.args.size()) return 0;
    const host::NativeArg& arg = call.args[index];
    return arg.kind == host::ArgKind::InOutInt ? arg.inValue : native_word::ToInt(arg.word);
}
std::string TextArg(const host::NativeCallRecord& call, size_t index) {
    return index < call.args.size() ? call.args[index].text : std::string();
}
std::optional<uint32_t> Written(const host::NativeCallRecord& call, int argIndex) {
    for (const host::NativeWrite& write : call.writes) {
        if (write.argIndex == argIndex) return write.bits;
    }
    return std::nullopt;
}

struct PropState {
    uint32_t model = 0;
    float position[3] = {};
    float quaternion[4] = {0, 0, 0, 1};
    int32_t room = 0;
};

std::string Describe(const PropState& prop) {
    std::string text =
        Model(prop.model) + " at " + Point(prop.position) + ", " + Turn(prop.quaternion);
    if (prop.room != 0) text += ", room " + std::to_string(prop.room);
    return text;
}

PropState StateOf(const host::Prop& prop) {
    PropState state;
    state.model = prop.model;
    state.position[0] = prop.position.x;
    state.position[1] = prop.position.y;
    state.position[2] = prop.position.z;
    std::copy(prop.quaternion, prop.quaternion + 4, state.quaternion);
    state.room = prop.roomKey;
    return state;
}

PropState StateOf(const editor::PlacementRecord& record) {
    PropState state;
    state.model = editor::kModelCatalogue[record.placement.modelIndex];
    std::copy(record.transform.position, record.transform.position + 3, state.position);
    std::copy(record.transform.rotation, record.transform.rotation + 4, state.quaternion);
    state.room = record.placement.roomKey;
    return state;
}

// "a folder", "3 records (108 bytes)", "a FIFO, not a file", ...
std::string Content(const SaveFileFacts& content) {
    using Kind = SaveFileContent::Kind;
    switch (content.kind) {
        case Kind::None: return "missing";
        case Kind::Folder: return "a folder";
        case Kind::Other:
        case Kind::Unreadable: return content.what;
        case Kind::File: break;
    }
    uint64_t bytes = content.bytes;
    if (bytes == 0) return "an empty file";
    uint64_t over = bytes % editor::save::kRecordBytes;
    return Plural(content.wholeRecords(), "record", "records") +
           (over ? " and " + Plural(over, "byte", "bytes") + " over" : "") + " (" +
           std::to_string(bytes) + " bytes)";
}

// What LOAD did not take, one line per stretch of records that it left for the same reason.
std::vector<std::string> NotTaken(const SaveFileFacts& content) {
    std::vector<std::string> lines;
    for (const JudgedStretch& stretch : content.notTaken) {
        std::string which =
            "#" + std::to_string(stretch.first) +
            (stretch.last > stretch.first ? " to #" + std::to_string(stretch.last) : "");
        switch (stretch.verdict) {
            case Verdict::Taken: break;
            case Verdict::BadModel:
                lines.push_back("    " + which + ": model index " +
                                std::to_string(stretch.modelIndex) +
                                " names no catalogue entry (0 to " +
                                std::to_string(editor::kModelCount - 1) + "): skipped");
                break;
            case Verdict::NonFinite:
                lines.push_back("    " + which +
                                ": a position or rotation value is not a finite number: skipped");
                break;
            case Verdict::PastLimit:
                lines.push_back("    " + which + ": past the table's " +
                                std::to_string(editor::kTableRows) +
                                " rows: LOAD stopped before them");
                break;
            case Verdict::Partial:
                lines.push_back("    the last bytes are no whole record (" +
                                std::to_string(editor::save::kRecordBytes) +
                                " bytes each): never read");
                break;
        }
    }
    if (content.moreNotTaken > 0) {
        lines.push_back("    ... and " + Plural(content.moreNotTaken, "stretch", "stretches") +
                        " more of records not loaded");
    }
    return lines;
}

// The menu as the HUD drew it in one frame.
struct MenuView {
    bool toggles[kToggleRowCount] = {};  // X, Y, Z, SNAP highlighted
    std::string mode;                    // row 4's label
    int model = -1;                      // the number beside OBJECT
    bool operator==(const MenuView&) const = default;
};

constexpr const char* kToggleNames[kToggleRowCount] = {"X lock", "Y lock", "Z lock", "SNAP"};

// The menu row whose box the editor centres at exactly this height, or whose texts it puts
// there; -1 for none. The editor draws from the layout header, so its values match bit for bit.
int RowBoxAt(float centreY) {
    for (int row = 0; row < editor::kMenuRowCount; ++row) {
        if (RowCentreY(row) == centreY) return row;
    }
    return -1;
}
int RowTextAt(float textY) {
    for (int row = 0; row < editor::kMenuRowCount; ++row) {
        if (TextYFor(RowCentreY(row)) == textY) return row;
    }
    return -1;
}

// What the editor keeps changing over frames: a prop's (or the anchor's) position, a prop's
// rotation, the camera's offset from its anchor.
enum class Change { Move, Turn, Orbit };

// A stretch of frames in which one thing kept changing.
struct Run {
    uint64_t first, last;
    float from[4], to[4];
};

// A move that turns further than this from the way its run went so far (a pan back after a pan
// forth, one to the side after one ahead) begins a run of its own: told as one, the two would
// hide each other, or say that the camera went from where it stood to where it stood.
constexpr double kTurnsAwayCosine = 0.5;  // 60 degrees

bool TurnsAway(const Run& run, const Run& step) {
    double went = 0, goes = 0, along = 0;
    for (int i = 0; i < 3; ++i) {
        double a = run.to[i] - run.from[i], b = step.to[i] - step.from[i];
        went += a * a;
        goes += b * b;
        along += a * b;
    }
    return went > 0 && goes > 0 && along < kTurnsAwayCosine * std::sqrt(went * goes);
}

// What one frame's calls showed of the editor's tick, for the clicks that came to nothing.
struct TickSeen {
    bool ticked = false;     // the editor thread ran
    bool ranked = false;     // and found the game ranked
    bool active = false;     // and was on: it asked whether its texture had loaded
    bool menuThere = false;  // which it had
    bool menuDrawn = false;  // and drew the menu (the right button was up)
    std::set<int> rowsHit;   // rows whose click it flashed
};

}  // namespace

class Account::Builder {
public:
    explicit Builder(const PlayRecord& record) : record_(record) {
        if (record_.before.kind != SaveFileContent::Kind::None) {
            Tell(0, 0, {"before the play: ObjectSave.bin is " + Content(record_.before)});
        }
    }

    void Add(const host::NativeCallRecord& call) {
        ++calls_;
        if (!inFrame_ || call.frame != frame_) {
            if (inFrame_) EndFrame();
            BeginFrame(call.frame);
        }
        Call(call);
    }

    std::vector<std::string> Finish(const host::World& world) {
        if (inFrame_) EndFrame();
        CloseRuns(true);
        TellRecord();
        TellClicksUpTo(kLast, TickSeen{});
        // Runs are told once they end, so put everything back in the order it began.
        std::stable_sort(told_.begin(), told_.end(), [](const Told& a, const Told& b) {
            return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
        });
        std::vector<std::string> lines;
        for (Told& told : told_) {
            for (std::string& line : told.lines) lines.push_back(std::move(line));
        }
        TellRequestsNeverCarriedOut(lines);
        Summary(world, lines);
        return lines;
    }

private:
    struct Told {
        uint64_t order;     // twice the frame, and one more for what came after it
        uint64_t sequence;  // among equals: the record's order; the calls' come first
        std::vector<std::string> lines;
    };
    // Told at the end of the frame, when the frame's own changes are known.
    using Pending = std::function<void(std::vector<std::string>&)>;

    void Tell(uint64_t order, uint64_t sequence, std::vector<std::string> lines) {
        told_.push_back({order, sequence, std::move(lines)});
    }
    static uint64_t OrderOf(const Moment& when) {
        return when.frame * 2 + (when.betweenFrames ? 1 : 0);
    }
    static std::string At(const Moment& when) {
        if (!when.betweenFrames) return "frame " + std::to_string(when.frame) + ": ";
        return when.frame == 0 ? "before the first frame: "
                               : "after frame " + std::to_string(when.frame) + ": ";
    }
    std::string At() const { return "frame " + std::to_string(frame_) + ": "; }

    void BeginFrame(uint64_t frame) {
        frame_ = frame;
        inFrame_ = true;
        pending_.clear();
        hudReached_ = false;
        cloneClicked_ = false;
        placeClicked_ = false;
        placeAsked_ = false;
        placeSkipped_ = false;
        spawnedInstead_ = false;
        loaded_.clear();
        created_.clear();
        changes_.clear();
        menu_ = MenuView{};
        menuDrawn_ = false;
        afterClick_.clear();
        seen_ = TickSeen{};
    }

    void Say(std::string text) {
        pending_.push_back([line = At() + std::move(text)](auto& out) { out.push_back(line); });
    }

    // The record's moments for this frame's calls: the frame itself, or the gap before it.
    bool InThisFrame(const Moment& when) const {
        return !when.betweenFrames && when.frame == frame_;
    }
    bool UpToThisFrame(const Moment& when) const {
        return when.frame < frame_ || (when.frame == frame_ && !when.betweenFrames);
    }

    // The first call of an active tick's HUD phase: the save and the load phases, which the
    // editor runs only in active ticks, are over. This is the account's one assumption on the
    // order of the tick's phases, named beside CustomThread::Tick.
    void ReachHud() {
        if (hudReached_) return;
        hudReached_ = true;
        if (saveRequested_) {
            saveRequested_.reset();
            TellSave();
        }
        // A LOAD empties the table and fills it with what it made (a host without the flash
        // of the click shows only the props).
        if (loadRequested_ || !loaded_.empty()) TakeOutOfTable("LOAD", loaded_);
        if (loadRequested_) {
            loadRequested_.reset();
            TellLoad();
        }
    }

    // CLEAR and LOAD empty the editor's table and leave its props standing.
    void TakeOutOfTable(const char* by, const std::vector<int32_t>& filled) {
        for (int32_t handle : table_) {
            untracked_[handle] = by + std::string(" in frame ") + std::to_string(frame_);
        }
        table_ = filled;
    }

    // The record grows as the play goes on: its entries are named by their place in it.
    std::optional<size_t> ChangeInThisFrame() const {
        for (size_t i = 0; i < record_.saves.size(); ++i) {
            if (InThisFrame(record_.saves[i].when)) return i;
        }
        return std::nullopt;
    }

    void TellSave() {
        std::optional<size_t> change = ChangeInThisFrame();
        std::vector<size_t> warnings;
        for (size_t i = 0; i < record_.log.size(); ++i) {
            const LoggedLine& line = record_.log[i];
            if (InThisFrame(line.when) && line.text.rfind("WARN: ", 0) == 0) {
                warnings.push_back(i);
                toldLines_.insert(i);
            }
        }
        if (change) {
            toldChanges_.insert(*change);
            pending_.push_back([this, index = *change](auto& out) {
                for (std::string& line : DescribeSave(record_.saves[index])) {
                    out.push_back(std::move(line));
                }
            });
            return;
        }
        SaveFileFacts now = ContentUpToThisFrame();
        if (!warnings.empty()) {
            std::string said = LogFileLine(record_.log[warnings.front()].text);
            Say("SAVE failed: ObjectSave.bin is as it was (" + Content(now) + "); the log says \"" +
                said + "\"");
            return;
        }
        Say("saved into ObjectSave.bin what it already held: " + Content(now));
    }

    SaveFileFacts ContentUpToThisFrame() const {
        SaveFileFacts content = record_.before;
        for (const SaveFileChange& save : record_.saves) {
            if (UpToThisFrame(save.when)) content = save.content;
        }
        return content;
    }

    // The file as LOAD read it (a save in the same tick came first), judged by the editor's own
    // rule for what LOAD takes, against the props LOAD made.
    void TellLoad() {
        SaveFileFacts content = ContentUpToThisFrame();
        pending_.push_back([this, content, handles = loaded_](auto& out) {
            using Kind = SaveFileContent::Kind;
            if (content.kind != Kind::File || content.bytes == 0) {
                out.push_back(At() + "LOAD found ObjectSave.bin " + Content(content) +
                              ": no prop was loaded");
                return;
            }
            uint64_t taken = content.taken;
            uint64_t records = content.wholeRecords();
            out.push_back(At() + "loaded " +
                          (handles.empty() ? std::string("no prop")
                                           : Plural(handles.size(), "prop", "props")) +
                          " from ObjectSave.bin");
            for (size_t i = 0; i < handles.size() && i < kListLimit; ++i) {
                out.push_back("    prop " + std::to_string(handles[i]) + ": " +
                              Describe(props_[handles[i]]));
            }
            if (handles.size() > kListLimit) {
                out.push_back("    ... and " + std::to_string(handles.size() - kListLimit) +
                              " more");
            }
            if (!content.notTaken.empty()) {
                out.push_back("    of the file's " + Content(content) + ", " +
                              Plural(records - taken, "record was", "records were") +
                              " not loaded:");
                for (std::string& line : NotTaken(content)) out.push_back(std::move(line));
            }
            if (taken != handles.size()) {
                out.push_back("    the file holds " + Plural(taken, "record", "records") +
                              " that LOAD takes, but it made " +
                              Plural(handles.size(), "prop", "props"));
            }
        });
    }

    void Call(const host::NativeCallRecord& call) {
        for (const std::string& violation : call.violations) {
            if (violations_.size() < kViolationLimit) {
                violations_.push_back(At() + std::string(call.name) + ": " + violation);
            }
            ++violationCount_;
        }
        std::string_view name = call.name;
        TickSeen& seen = seen_;
        // Asked for even when the host lacks them: that is what the editor's steps show.
        if (name == "NETWORK_IS_GAME_RANKED") seen.ticked = true;
        if (EndsSaveAndLoad(call)) {
            seen.active = true;
            seen.menuThere = call.handled && Written(call, -1).value_or(0) != 0;
            ReachHud();
        }
        if (name == "GET_GROUND_Z_FOR_3D_COORD" && cloneClicked_) spawnedInstead_ = true;
        if (name == "CREATE_OBJECT" && placeClicked_) {
            placeAsked_ = true;
            placeSkipped_ = placeSkipped_ || !call.handled;
        }
        if (!call.handled) {
            ++skipped_[std::string(call.name)];
            return;
        }
        if (name == "NETWORK_IS_GAME_RANKED") {
            bool ranked = Written(call, -1).value_or(0) != 0;
            seen.ranked = ranked;
            if (ranked != ranked_) {
                Say(ranked ? "the host reports a ranked game: the editor does nothing"
                           : "the game is no longer ranked");
                ranked_ = ranked;
            }
        } else if (name == "ACTIVATE_SCRIPTED_CAMS") {
            active_ = IntArg(call, 0) == 1;
            Say(active_ ? "editor switched on: the free camera looks at its anchor at " +
                              Point(anchorAt_)
                        : "editor switched off: the player has control again");
        } else if (name == "DOES_OBJECT_EXIST") {
            askedExists_ = {IntArg(call, 0), Written(call, -1).value_or(0) != 0};
        } else if (name == "CREATE_OBJECT") {
            Create(call);
        } else if (name == "SET_OBJECT_COORDINATES") {
            auto prop = props_.find(IntArg(call, 0));
            if (prop != props_.end()) Set(Change::Move, prop->first, prop->second.position, call);
        } else if (name == "SET_OBJECT_QUATERNION") {
            auto prop = props_.find(IntArg(call, 0));
            if (prop != props_.end()) Set(Change::Turn, prop->first, prop->second.quaternion, call);
        } else if (name == "ADD_OBJECT_TO_INTERIOR_ROOM_BY_KEY") {
            auto prop = props_.find(IntArg(call, 0));
            if (prop != props_.end()) prop->second.room = IntArg(call, 1);
        } else if (name == "CREATE_CAM") {
            if (std::optional<uint32_t> camera = Written(call, 1)) {
                created_.insert(static_cast<int32_t>(*camera));
            }
        } else if (name == "SET_CAM_ATTACH_OFFSET") {
            Set(Change::Orbit, IntArg(call, 0), cameraOffsets_[IntArg(call, 0)].data(), call);
        } else if (name == "DELETE_OBJECT") {
            Delete(call);
        } else if (name == "DISPLAY_TEXT_WITH_LITERAL_STRING") {
            Text(call);
        } else if (name == "DISPLAY_TEXT_WITH_NUMBER") {
            Number(call);
        } else if (name == "DRAW_RECT") {
            Rect(call);
        }
    }

    // Why a selected prop could not be cloned or deleted, from the editor's last question.
    std::string NothingSelected() const {
        if (askedExists_.handle == -1) return "no prop is selected";
        return "the selected prop " + std::to_string(askedExists_.handle) + " is not in the world";
    }

    void Create(const host::NativeCallRecord& call) {
        std::optional<uint32_t> handle = Written(call, 4);
        if (!handle) return;
        auto id = static_cast<int32_t>(*handle);
        PropState prop;
        prop.model = static_cast<uint32_t>(IntArg(call, 0));
        for (int i = 0; i < 3; ++i) prop.position[i] = FloatArg(call, 1 + i);
        props_[id] = prop;
        created_.insert(id);
        bool placed = call.args.size() > 5 && call.args[5].word != 0;
        if (!placed) {
            // The camera's anchor: part of switching on.
            anchors_.insert(id);
            std::copy(prop.position, prop.position + 3, anchorAt_);
        } else if (!hudReached_) {
            loaded_.push_back(id);
        } else {
            // A CLONE with nothing to clone places a fresh prop at the anchor instead.
            std::string how = !cloneClicked_    ? "spawned prop "
                              : spawnedInstead_ ? "CLONE had nothing to clone (" +
                                                      NothingSelected() + "): spawned prop "
                                                : "cloned prop ";
            table_.push_back(id);
            pending_.push_back([this, id, how](auto& out) {
                out.push_back(At() + how + std::to_string(id) + ": " + Describe(props_[id]));
            });
        }
    }

    // A new value for something the editor keeps changing. Setting up a prop or camera in the
    // frame that created it is no change; nor is setting the value it already has.
    void Set(Change change, int32_t handle, float* value, const host::NativeCallRecord& call) {
        int count = change == Change::Turn ? 4 : 3;
        float next[4] = {};
        for (int i = 0; i < count; ++i) next[i] = FloatArg(call, 1 + i);
        if (!created_.count(handle) && !std::equal(value, value + count, next)) {
            auto key = std::make_pair(change, handle);
            if (!changes_.count(key)) {
                Run run{frame_, frame_, {}, {}};
                std::copy(value, value + count, run.from);
                changes_[key] = run;
            }
            std::copy(next, next + count, changes_[key].to);
        }
        std::copy(next, next + count, value);
    }

    void Delete(const host::NativeCallRecord& call) {
        int32_t handle = IntArg(call, 0);
        if (anchors_.count(handle)) return;  // part of switching off
        auto prop = props_.find(handle);
        // The row's effect comes before the row's centre label; it reads better after it.
        if (call.writes.empty() || prop == props_.end()) {
            afterClick_.push_back(At() + "asked to delete prop " + std::to_string(handle) +
                                  ", which is not there");
            return;
        }
        afterClick_.push_back(At() + "deleted prop " + std::to_string(handle) + " (" +
                              Model(prop->second.model) + ")");
        props_.erase(prop);
        std::erase(table_, handle);
        untracked_.erase(handle);
    }

    void Text(const host::NativeCallRecord& call) {
        float x = FloatArg(call, 0), y = FloatArg(call, 1);
        if (int row = FlashedRow(call); row >= 0) {
            std::string label = editor::kMenuLabels[row];
            seen_.rowsHit.insert(row);
            if (row == editor::kRowClone) cloneClicked_ = true;
            if (row == editor::kRowClone || row == editor::kRowSpawn) placeClicked_ = true;
            if (row == editor::kRowSave) saveRequested_ = frame_;
            if (row == editor::kRowLoad) loadRequested_ = frame_;
            if (row == editor::kRowClear) TakeOutOfTable("CLEAR", {});
            if (row == editor::kRowDelete && afterClick_.empty()) {
                afterClick_.push_back(At() + "nothing was deleted: " + NothingSelected());
            }
            Say("clicked " + label);
            pending_.push_back([told = std::move(afterClick_)](auto& out) {
                out.insert(out.end(), told.begin(), told.end());
            });
            afterClick_.clear();
        } else if (x == kRowCentreX && RowTextAt(y) == editor::kRowMode) {
            menu_.mode = TextArg(call, 3);
        }
    }

    void Number(const host::NativeCallRecord& call) {
        float x = FloatArg(call, 0), y = FloatArg(call, 1);
        if (x == kObjectNumberX && RowTextAt(y) == editor::kRowObject)
            menu_.model = IntArg(call, 3);
        if (x == kCounterNumberX && y == kCounterY) counter_ = IntArg(call, 3);
    }

    void Rect(const host::NativeCallRecord& call) {
        if (FloatArg(call, 0) != kRowCentreX) return;
        menuDrawn_ = true;
        seen_.menuDrawn = true;
        int row = RowBoxAt(FloatArg(call, 1));
        if (row < 0 || row >= kToggleRowCount) return;
        Colour drawn = {IntArg(call, 4), IntArg(call, 5), IntArg(call, 6)};
        if (drawn == kHighlightColours[row]) {
            menu_.toggles[row] = true;
        }
    }

    // What the menu shows, the first time it is drawn and then whenever that changes. The
    // counter is left out: the spawns and deletes already tell it.
    //
    // The menu draws in a frame what the frame before left: a row's click toggles its setting
    // after the row is drawn, and the mode follows CTRL at the end of the tick. So a change
    // seen while the menu stays in sight is told with the frame before, beside its click, and
    // a change of the mode with CTRL as it was then; one seen when the menu comes back in
    // sight is told as it is seen.
    void CompareMenu(std::vector<std::string>& out) {
        if (!menuDrawn_) return;
        bool inSight = shownMenu_ && menuFrame_ + 1 == frame_;
        menuFrame_ = frame_;
        if (shownMenu_ && menu_ == *shownMenu_) return;
        std::vector<std::string> items;
        for (int i = 0; i < kToggleRowCount; ++i) {
            if (!shownMenu_ || menu_.toggles[i] != shownMenu_->toggles[i]) {
                items.push_back(std::string(kToggleNames[i]) + (menu_.toggles[i] ? " on" : " off"));
            }
        }
        bool modeChanged = !shownMenu_ || menu_.mode != shownMenu_->mode;
        if (modeChanged && !inSight) items.push_back("mode " + menu_.mode);
        if (!shownMenu_ || menu_.model != shownMenu_->model) {
            items.push_back("model " + std::to_string(menu_.model));
        }
        std::string shows = shownMenu_ ? "the menu now shows " : "the menu shows ";
        for (size_t i = 0; i < items.size(); ++i) shows += (i ? ", " : "") + items[i];
        shownMenu_ = menu_;
        if (!inSight) {
            out.push_back(At() + shows);
            return;
        }
        std::vector<std::string> before;
        std::string previous = "frame " + std::to_string(frame_ - 1) + ": ";
        if (!items.empty()) before.push_back(previous + shows);
        if (modeChanged) {
            before.push_back(previous +
                             (menu_.mode == editor::kRotateLabel ? "CTRL is down" : "CTRL is up") +
                             ": the menu now shows mode " + menu_.mode);
        }
        Tell((frame_ - 1) * 2, 0, std::move(before));
    }

    void TellRun(const std::pair<Change, int32_t>& key, const Run& run) {
        Tell(run.first * 2, 0, {RunText(key.first, key.second, run)});
    }

    std::string RunText(Change change, int32_t handle, const Run& run) const {
        std::string frames = run.first == run.last ? "frame " + std::to_string(run.first)
                                                   : "frames " + std::to_string(run.first) + "-" +
                                                         std::to_string(run.last);
        std::string prop = "prop " + std::to_string(handle);
        switch (change) {
            case Change::Move:
                if (anchors_.count(handle)) {
                    return frames + ": panned the camera: its anchor went from " + Point(run.from) +
                           " to " + Point(run.to);
                }
                return frames + ": moved " + prop + " from " + Point(run.from) + " to " +
                       Point(run.to);
            case Change::Turn:
                return frames + ": turned " + prop + ": it now stands " + Turn(run.to);
            case Change::Orbit: {
                double x = run.to[0], y = run.to[1], z = run.to[2];
                auto distance = static_cast<float>(std::sqrt(x * x + y * y + z * z));
                return frames + ": orbited the camera: it now looks from " + Point(run.to) +
                       " off its anchor, " + ThreeDecimals(distance) + " units away";
            }
        }
        return frames;
    }

    // Folds this frame's changes into the runs; tells the runs that have ended.
    void CloseRuns(bool atEnd) {
        for (const auto& [key, change] : changes_) {
            auto run = runs_.find(key);
            if (run != runs_.end() && key.first == Change::Move && TurnsAway(run->second, change)) {
                TellRun(key, run->second);
                runs_.erase(run);
                run = runs_.end();
            }
            if (run == runs_.end()) {
                runs_[key] = change;
            } else {
                run->second.last = frame_;
                std::copy(change.to, change.to + 4, run->second.to);
            }
        }
        changes_.clear();
        for (auto run = runs_.begin(); run != runs_.end();) {
            if (!atEnd && frame_ - run->second.last <= kRunGap) {
                ++run;
                continue;
            }
            TellRun(run->first, run->second);
            run = runs_.erase(run);
        }
    }

    void EndFrame() {
        if (placeClicked_ && !placeAsked_) {
            Say("nothing was placed: the table is full (the counter reads " +
                std::to_string(counter_) + ")");
        } else if (placeSkipped_) {
            Say("nothing was placed: the host has no CREATE_OBJECT");
        }
        std::vector<std::string> lines;
        for (const Pending& tell : pending_) tell(lines);
        lines.insert(lines.end(), afterClick_.begin(), afterClick_.end());
        CompareMenu(lines);
        if (!lines.empty()) Tell(frame_ * 2, 0, std::move(lines));
        CloseRuns(false);
        TellClicksUpTo(frame_, seen_);
        inFrame_ = false;
    }

    std::vector<std::string> DescribeSave(const SaveFileChange& save) const {
        std::string at = At(save.when);
        using Kind = SaveFileContent::Kind;
        if (save.content.kind == Kind::None) return {at + "ObjectSave.bin was removed"};
        if (save.content.kind != Kind::File) {
            return {at + "ObjectSave.bin became " + Content(save.content)};
        }
        const std::vector<editor::PlacementRecord>& records = save.content.records;
        uint64_t bytes = save.content.bytes, over = bytes % editor::save::kRecordBytes;
        std::vector<std::string> out = {
            at + "saved " + Plural(save.content.wholeRecords(), "record", "records") +
            " into ObjectSave.bin (" + std::to_string(bytes) + " bytes)" +
            (over ? ", " + std::to_string(over) + " bytes over" : "")};
        bool allStand = true;
        for (size_t i = 0; i < records.size(); ++i) {
            const editor::PlacementRecord& record = records[i];
            int index = record.placement.modelIndex;
            // The state names the model by its hash: only a catalogued one has a state.
            std::optional<PropState> state;
            if (editor::InCatalogue(index)) state = StateOf(record);
            bool stands =
                state &&
                std::any_of(save.props.begin(), save.props.end(), [&](const host::Prop& prop) {
                    PropState standing = StateOf(prop);
                    return std::memcmp(&standing, &*state, sizeof *state) == 0;
                });
            allStand = allStand && stands;
            std::string what =
                state ? Describe(*state)
                      : "model index " + std::to_string(index) + " (no catalogue entry)";
            out.push_back("    #" + std::to_string(i) + ": " + what +
                          (stands ? "" : "  <- no such prop in the world"));
        }
        if (uint64_t unlisted = save.content.wholeRecords() - records.size()) {
            out.push_back("    ... and " + Plural(unlisted, "record", "records") + " more");
            allStand = false;
        }
        if (!records.empty() && allStand) {
            out.push_back("    every record is a prop standing in the world");
        }
        return out;
    }

    // What the play's record holds that no call shows: the script's steps on the host, what
    // went wrong, the watcher's work as the log tells it, the script's changes of the save
    // file, and warnings.
    void TellRecord() {
        for (const auto* steps : {&record_.hostSteps, &record_.failures}) {
            for (const HostStep& step : *steps) {
                Tell(OrderOf(step.when), step.when.sequence, {At(step.when) + step.what});
            }
        }
        const std::vector<SaveFileChange>& saves = record_.saves;
        for (size_t i = 0; i < saves.size(); ++i) {
            const SaveFileChange& save = saves[i];
            if (toldChanges_.count(i)) continue;
            // The script's changes between two frames are told as the file they leave.
            bool another = i + 1 < saves.size() && saves[i + 1].when.betweenFrames &&
                           saves[i + 1].when.frame == save.when.frame;
            if (save.when.betweenFrames && another) continue;
            std::string whose = save.when.betweenFrames ? "" : "the plug-in changed it: ";
            Tell(OrderOf(save.when), save.when.sequence,
                 {At(save.when) + whose + "ObjectSave.bin is now " + Content(save.content)});
        }
        const std::vector<LoggedLine>& log = record_.log;
        for (size_t i = 0; i < log.size(); ++i) {
            if (toldLines_.count(i)) continue;
            std::optional<std::string> told = Translate(log, i);
            if (told) Tell(OrderOf(log[i].when), log[i].when.sequence, {At(log[i].when) + *told});
        }
    }

    static bool Ends(const std::string& text, const char* end) {
        std::string tail = std::string(end) + "\n";
        return text.size() >= tail.size() &&
               text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    // The log lines that tell of the editor thread's life; the rest (the start, the thread's
    // kill, which the host step already tells) go untold.
    static std::optional<std::string> Translate(const std::vector<LoggedLine>& log, size_t i) {
        const std::string& text = log[i].text;
        if (text.rfind("WARN: ", 0) == 0) {
            return "the plug-in warned: " + text.substr(6, text.size() - 7);
        }
        if (Ends(text, "] Thread started")) {
            bool placed = i + 2 < log.size() && Ends(log[i + 2].text, "] Thread reset");
            return placed ? "the watcher put the editor thread into the host's thread table"
                          : "the watcher found no free slot for the editor thread";
        }
        if (Ends(text, "] Thread restarted")) return "the watcher restarted the editor thread";
        return std::nullopt;
    }

    // Clicks up to `frame` whose frame did not flash their row: the editor never took them.
    // `seen` is what that frame's calls showed; a frame before it had no calls. Every click up
    // to it is in the record: each is noted once its frame has run, and a frame's calls come
    // to an end only when those of a later one come, or the play's do.
    void TellClicksUpTo(uint64_t frame, const TickSeen& seen) {
        const std::vector<ClickMade>& clicks = record_.clicks;
        for (; clicksTold_ < clicks.size() && clicks[clicksTold_].frame <= frame; ++clicksTold_) {
            const ClickMade& click = clicks[clicksTold_];
            TellClick(click, click.frame == frame ? seen : TickSeen{});
        }
    }
    void TellClick(const ClickMade& click, const TickSeen& seen) {
        if (seen.rowsHit.count(click.row)) return;
        std::string row = editor::kMenuLabels[click.row];
        std::string why = !seen.ticked      ? " while the editor thread did not run"
                          : seen.ranked     ? " while the game was ranked"
                          : !seen.active    ? " while the editor was off"
                          : !seen.menuThere ? " before the menu was there (its cursor "
                                              "texture had not streamed in)"
                          : !seen.menuDrawn ? " while the right button hid the menu"
                                            : ", but the click did not land on the row";
        Tell(click.frame * 2, kLast,
             {"frame " + std::to_string(click.frame) + ": clicked " + row + why +
              ": the click was not taken"});
    }

    void TellRequestsNeverCarriedOut(std::vector<std::string>& lines) const {
        for (auto [request, clicked] :
             {std::pair("SAVE", saveRequested_), std::pair("LOAD", loadRequested_)}) {
            if (!clicked) continue;
            lines.push_back(std::string(request) + " (clicked in frame " +
                            std::to_string(*clicked) +
                            ") was never carried out: the editor did not tick while on again");
        }
    }

    void Summary(const host::World& world, std::vector<std::string>& lines) const {
        uint64_t frames = record_.frames();
        lines.push_back(
            "at the end (frame " + std::to_string(frames) + "): the editor is " +
            (active_ ? "on" : "off") +
            (counter_ >= 0 ? ", the counter last read " + std::to_string(counter_) : ""));
        std::vector<const host::Prop*> placed = world.PlacedProps();
        std::map<int32_t, std::string> outside = OutOfTable(placed);
        std::string stand = Plural(placed.size(), "prop stands", "props stand") + " in the world";
        if (!outside.empty()) {
            stand += ": " + std::to_string(placed.size() - outside.size()) +
                     " in the editor's table, which SAVE writes, and " +
                     std::to_string(outside.size()) +
                     " out of it, which CLEAR or LOAD left standing and SAVE leaves out";
        }
        lines.push_back(stand + (placed.empty() ? "" : ":"));
        for (size_t i = 0; i < placed.size() && i < kListLimit; ++i) {
            auto since = outside.find(placed[i]->handle);
            lines.push_back(
                "    prop " + std::to_string(placed[i]->handle) + ": " +
                Describe(StateOf(*placed[i])) +
                (since == outside.end() ? "" : "  <- not in the table since " + since->second));
        }
        if (placed.size() > kListLimit) {
            lines.push_back("    ... and " + std::to_string(placed.size() - kListLimit) + " more");
        }
        for (const auto& [name, count] : skipped_) {
            lines.push_back("the host lacks " + name + ": " +
                            Plural(static_cast<size_t>(count), "call", "calls") + " skipped");
        }
        if (violationCount_ > 0) {
            lines.push_back(Plural(violationCount_, "call", "calls") +
                            " broke the natives' contract:");
            for (const std::string& violation : violations_) lines.push_back("    " + violation);
        }
        lines.push_back(Plural(calls_, "native call", "native calls") + " in " +
                        Plural(frames, "frame", "frames"));
    }

    // The standing props that CLEAR or LOAD took out of the table, and since when; none when the
    // table as the account followed it is not what the counter last showed (a click the host
    // hid), for then it cannot tell.
    std::map<int32_t, std::string> OutOfTable(const std::vector<const host::Prop*>& placed) const {
        std::map<int32_t, std::string> outside;
        if (table_.size() != static_cast<size_t>(std::max(counter_, 0))) return outside;
        for (const host::Prop* prop : placed) {
            auto since = untracked_.find(prop->handle);
            bool inTable = std::find(table_.begin(), table_.end(), prop->handle) != table_.end();
            if (since != untracked_.end() && !inTable) outside.insert(*since);
        }
        return outside;
    }

    const PlayRecord& record_;
    uint64_t calls_ = 0;
    std::vector<Told> told_;

    // This frame.
    uint64_t frame_ = 0;
    bool inFrame_ = false;
    std::vector<Pending> pending_;
    bool hudReached_ = false;
    bool cloneClicked_ = false;
    bool placeClicked_ = false;    // SPAWN or CLONE
    bool placeAsked_ = false;      // and the editor asked for the prop
    bool placeSkipped_ = false;    // which the host could not make
    bool spawnedInstead_ = false;  // the clone probed the ground: a spawn at the anchor
    std::vector<int32_t> loaded_;
    std::set<int32_t> created_;  // props and cameras
    std::map<std::pair<Change, int32_t>, Run> changes_;
    MenuView menu_;
    bool menuDrawn_ = false;
    std::vector<std::string> afterClick_;  // what a row's effect did, told after the click

    // The whole play.
    std::map<int32_t, PropState> props_;  // placed props and camera anchors
    // The editor's table as its clicks and calls show it, bottom row first, and the props CLEAR
    // or LOAD took out of it ("CLEAR in frame 118"), which stay in the world.
    std::vector<int32_t> table_;
    std::map<int32_t, std::string> untracked_;
    std::set<int32_t> anchors_;
    float anchorAt_[3] = {};
    std::map<int32_t, std::array<float, 3>> cameraOffsets_;
    std::map<std::pair<Change, int32_t>, Run> runs_;
    std::optional<MenuView> shownMenu_;
    uint64_t menuFrame_ = 0;  // the last frame that drew the menu
    int counter_ = -1;
    bool ranked_ = false;
    bool active_ = false;
    struct Asked {
        int32_t handle = -1;
        bool exists = false;
    } askedExists_;                                          // the editor's last DOES_OBJECT_EXIST
    std::optional<uint64_t> saveRequested_, loadRequested_;  // the frame of the click
    TickSeen seen_;                                          // this frame's
    size_t clicksTold_ = 0;                                  // the record's clicks told so far
    std::map<std::string, int> skipped_;
    std::vector<std::string> violations_;  // the first of them
    uint64_t violationCount_ = 0;
    std::set<size_t> toldChanges_;  // of the record's saves
    std::set<size_t> toldLines_;    // of the record's log
};

Account::Account(const PlayRecord& record) : builder_(std::make_unique<Builder>(record)) {}
Account::~Account() = default;

void Account::Add(std::span<const host::NativeCallRecord> calls) {
    for (const host::NativeCallRecord& call : calls) builder_->Add(call);
}

std::vector<std::string> Account::Finish(const host::World& world) {
    return builder_->Finish(world);
}

}  // namespace sandbox
