#include "tools/sandbox/Account.h"

#include "editor/Menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace sandbox {

namespace {

using namespace editor::hud;

constexpr size_t kRecordBytes = sizeof(editor::PlacementRecord);
constexpr size_t kListLimit = 12;       // props listed at the end before "and n more"
constexpr size_t kViolationLimit = 10;  // contract breaches listed
// Changes of one thing that follow each other within this many frames are told as one: a
// snapped rotation steps only every 10 frames.
constexpr uint64_t kRunGap = 10;

std::string Num(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string number = text;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    if (number == "-0") number = "0";
    return number;
}

std::string Point(const float* xyz) {
    return "(" + Num(xyz[0]) + ", " + Num(xyz[1]) + ", " + Num(xyz[2]) + ")";
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Model(uint32_t hash) {
    const auto& catalogue = editor::kModelCatalogue;
    auto at = std::find(catalogue.begin(), catalogue.end(), hash);
    return at == catalogue.end() ? "model " + Hex(hash)
                                 : "model " + std::to_string(at - catalogue.begin());
}

// A quaternion as the turn it makes from upright: its angle and axis.
std::string Turn(const float* quaternion) {
    double x = quaternion[0], y = quaternion[1], z = quaternion[2], w = quaternion[3];
    if (w < 0) x = -x, y = -y, z = -z, w = -w;  // q and -q turn alike
    double half = std::acos(std::min(w, 1.0));
    double degrees = 2.0 * half * 180.0 / 3.14159265358979323846;
    if (degrees < 0.05) return "upright";
    double s = std::sin(half);
    float axis[3] = {static_cast<float>(x / s), static_cast<float>(y / s),
                     static_cast<float>(z / s)};
    char angle[32];
    std::snprintf(angle, sizeof angle, "%.1f", degrees);
    return std::string("turned ") + angle + " degrees about " + Point(axis);
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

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
    if (prop.room != 0) text += ", room " + Hex(static_cast<uint32_t>(prop.room));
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

// The menu as the HUD drew it in one frame.
struct MenuView {
    bool toggles[kToggleRowCount] = {};  // X, Y, Z, SNAP highlighted
    std::string mode;                    // row 4's label
    int model = -1;                      // the number beside OBJECT
    bool operator==(const MenuView&) const = default;
};

constexpr const char* kToggleNames[kToggleRowCount] = {"X lock", "Y lock", "Z lock", "SNAP"};

// The row whose box is centred at this height.
int RowAt(float centreY) {
    return static_cast<int>(std::lround((centreY - kFirstRowCentreY) / kRowStep));
}

// What the editor keeps changing over frames: a prop's (or the anchor's) position, a prop's
// rotation, the camera's offset from its anchor.
enum class Change { Move, Turn, Orbit };

// A stretch of frames in which one thing kept changing.
struct Run {
    uint64_t first, last;
    float from[4], to[4];
};

class AccountBuilder {
public:
    AccountBuilder(const std::vector<host::NativeCallRecord>& calls,
                   const std::vector<SaveFileChange>& saves, const host::World& world)
        : calls_(calls), saves_(saves), world_(world) {}

    std::vector<std::string> Build() {
        uint64_t lastFrame = 0;
        for (const host::NativeCallRecord& call : calls_) {
            if (!inFrame_ || call.frame != frame_) {
                if (inFrame_) EndFrame();
                BeginFrame(call.frame);
            }
            Call(call);
            lastFrame = call.frame;
        }
        if (inFrame_) EndFrame();
        CloseRuns(true);
        // Saves seen in frames in which the plug-in called nothing.
        for (const SaveFileChange& save : saves_) {
            if (!reported_.count(&save)) told_.push_back({save.frame, DescribeSave(save)});
        }
        // Runs are told once they end, so put everything back in the order it began.
        std::stable_sort(told_.begin(), told_.end(),
                         [](const Told& a, const Told& b) { return a.frame < b.frame; });
        std::vector<std::string> lines;
        for (Told& told : told_) {
            for (std::string& line : told.lines) lines.push_back(std::move(line));
        }
        Summary(lastFrame, lines);
        return lines;
    }

private:
    struct Told {
        uint64_t frame;
        std::vector<std::string> lines;
    };
    // Told at the end of the frame, when the frame's own changes are known.
    using Pending = std::function<void(std::vector<std::string>&)>;

    std::string At() const { return "frame " + std::to_string(frame_) + ": "; }

    void BeginFrame(uint64_t frame) {
        frame_ = frame;
        inFrame_ = true;
        pending_.clear();
        hudReached_ = false;
        cloneClicked_ = false;
        loaded_.clear();
        created_.clear();
        changes_.clear();
        menu_ = MenuView{};
        menuDrawn_ = false;
        afterClick_.clear();
    }

    void Say(std::string text) {
        pending_.push_back([line = At() + std::move(text)](auto& out) { out.push_back(line); });
    }

    // The save and load phases come before the HUD; what happened there is told first.
    void ReachHud() {
        if (hudReached_) return;
        hudReached_ = true;
        for (const SaveFileChange& save : saves_) {
            if (save.frame != frame_) continue;
            reported_.insert(&save);
            pending_.push_back([this, &save](auto& out) {
                for (std::string& line : DescribeSave(save)) out.push_back(std::move(line));
            });
        }
        if (!loaded_.empty()) {
            pending_.push_back([this, handles = loaded_](auto& out) {
                out.push_back(At() + "loaded " + Plural(handles.size(), "prop", "props") +
                              " from ObjectSave.bin");
                for (int32_t handle : handles) {
                    out.push_back("    prop " + std::to_string(handle) + ": " +
                                  Describe(props_[handle]));
                }
            });
        }
    }

    void Call(const host::NativeCallRecord& call) {
        for (const std::string& violation : call.violations) {
            violations_.push_back(At() + call.name + ": " + violation);
        }
        if (!call.handled) {
            ++skipped_[call.name];
            return;
        }
        const std::string& name = call.name;
        if (name == "NETWORK_IS_GAME_RANKED") {
            bool ranked = Written(call, -1).value_or(0) != 0;
            if (ranked != ranked_) {
                Say(ranked ? "the host reports a ranked game: the editor does nothing"
                           : "the game is no longer ranked");
                ranked_ = ranked;
            }
        } else if (name == "HAS_STREAMED_TXD_LOADED") {
            ReachHud();
        } else if (name == "ACTIVATE_SCRIPTED_CAMS") {
            active_ = IntArg(call, 0) == 1;
            Say(active_ ? "editor switched on: the free camera looks at its anchor at " +
                              Point(anchorAt_)
                        : "editor switched off: the player has control again");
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
            const char* how = cloneClicked_ ? "cloned" : "spawned";
            pending_.push_back([this, id, how](auto& out) {
                out.push_back(At() + how + " prop " + std::to_string(id) + ": " +
                              Describe(props_[id]));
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
    }

    void Text(const host::NativeCallRecord& call) {
        float x = FloatArg(call, 0), y = FloatArg(call, 1);
        if (Near(x, kClickedLabelX) && Near(y, kClickedLabelY)) {
            std::string label = TextArg(call, 3);
            if (label == "CLONE") cloneClicked_ = true;
            Say("clicked " + label);
            pending_.push_back([told = std::move(afterClick_)](auto& out) {
                out.insert(out.end(), told.begin(), told.end());
            });
            afterClick_.clear();
        } else if (Near(x, kRowCentreX) && RowAt(y + kTextRaise) == editor::kRowMode) {
            menu_.mode = TextArg(call, 3);
        }
    }

    void Number(const host::NativeCallRecord& call) {
        float x = FloatArg(call, 0), y = FloatArg(call, 1);
        if (Near(x, kObjectNumberX) && RowAt(y + kTextRaise) == editor::kRowObject) {
            menu_.model = IntArg(call, 3);
        }
        if (Near(x, kCounterNumberX) && Near(y, kCounterY)) counter_ = IntArg(call, 3);
    }

    void Rect(const host::NativeCallRecord& call) {
        if (!Near(FloatArg(call, 0), kRowCentreX)) return;
        menuDrawn_ = true;
        int row = RowAt(FloatArg(call, 1));
        if (row < 0 || row >= kToggleRowCount) return;
        Colour drawn = {IntArg(call, 4), IntArg(call, 5), IntArg(call, 6)};
        if (drawn == kHighlightColours[row]) {
            menu_.toggles[row] = true;
        }
    }

    // What the menu shows, the first time it is drawn and then whenever that changes. The
    // counter is left out: the spawns and deletes already tell it.
    void CompareMenu(std::vector<std::string>& out) {
        if (!menuDrawn_ || (shownMenu_ && menu_ == *shownMenu_)) return;
        std::vector<std::string> items;
        for (int i = 0; i < kToggleRowCount; ++i) {
            if (!shownMenu_ || menu_.toggles[i] != shownMenu_->toggles[i]) {
                items.push_back(std::string(kToggleNames[i]) + (menu_.toggles[i] ? " on" : " off"));
            }
        }
        if (!shownMenu_ || menu_.mode != shownMenu_->mode) items.push_back("mode " + menu_.mode);
        if (!shownMenu_ || menu_.model != shownMenu_->model) {
            items.push_back("model " + std::to_string(menu_.model));
        }
        std::string text = At() + (shownMenu_ ? "the menu now shows " : "the menu shows ");
        for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
        out.push_back(text);
        shownMenu_ = menu_;
    }

    std::string Tell(Change change, int32_t handle, const Run& run) const {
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
                float distance = std::hypot(run.to[0], run.to[1], run.to[2]);
                return frames + ": orbited the camera: it now looks from " + Point(run.to) +
                       " off its anchor, " + Num(distance) + " units away";
            }
        }
        return frames;
    }

    // Folds this frame's changes into the runs; tells the runs that have ended.
    void CloseRuns(bool atEnd) {
        for (const auto& [key, change] : changes_) {
            auto run = runs_.find(key);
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
            told_.push_back(
                {run->second.first, {Tell(run->first.first, run->first.second, run->second)}});
            run = runs_.erase(run);
        }
    }

    void EndFrame() {
        ReachHud();  // a frame without HUD still tells its save and load
        std::vector<std::string> lines;
        for (const Pending& tell : pending_) tell(lines);
        lines.insert(lines.end(), afterClick_.begin(), afterClick_.end());
        CompareMenu(lines);
        if (!lines.empty()) told_.push_back({frame_, std::move(lines)});
        CloseRuns(false);
        inFrame_ = false;
    }

    std::vector<std::string> DescribeSave(const SaveFileChange& save) const {
        std::string at = "frame " + std::to_string(save.frame) + ": ";
        if (!save.exists) return {at + "ObjectSave.bin was removed"};
        std::vector<std::string> out;
        std::string text = at + "saved " + Plural(save.records.size(), "record", "records") +
                           " into ObjectSave.bin (" + std::to_string(save.bytes) + " bytes)";
        if (save.bytes % kRecordBytes != 0) {
            text += ", " + std::to_string(save.bytes % kRecordBytes) + " bytes over";
        }
        out.push_back(text);
        bool allStand = true;
        for (size_t i = 0; i < save.records.size(); ++i) {
            const editor::PlacementRecord& record = save.records[i];
            int index = record.placement.modelIndex;
            bool known = index >= 0 && index < editor::kModelCount;
            PropState state;
            state.model = known ? editor::kModelCatalogue[index] : 0;
            std::copy(record.transform.position, record.transform.position + 3, state.position);
            std::copy(record.transform.rotation, record.transform.rotation + 4, state.quaternion);
            state.room = record.placement.roomKey;
            bool stands =
                known &&
                std::any_of(save.props.begin(), save.props.end(), [&](const host::Prop& prop) {
                    PropState standing = StateOf(prop);
                    return std::memcmp(&standing, &state, sizeof state) == 0;
                });
            allStand = allStand && stands;
            std::string what =
                known ? Describe(state)
                      : "model index " + std::to_string(index) + " (no catalogue entry)";
            out.push_back("    #" + std::to_string(i) + ": " + what +
                          (stands ? "" : "  <- no such prop in the world"));
        }
        if (!save.records.empty() && allStand) {
            out.push_back("    every record is a prop standing in the world");
        }
        return out;
    }

    void Summary(uint64_t lastFrame, std::vector<std::string>& lines) const {
        lines.push_back(
            "at the end (frame " + std::to_string(lastFrame) + "): the editor is " +
            (active_ ? "on" : "off") +
            (counter_ >= 0 ? ", the counter last read " + std::to_string(counter_) : ""));
        std::vector<const host::Prop*> placed;
        for (const auto& [handle, prop] : world_.props) {
            if (prop.createdWithFlag) placed.push_back(&prop);
        }
        lines.push_back(Plural(placed.size(), "prop stands", "props stand") + " in the world" +
                        (placed.empty() ? "" : ":"));
        for (size_t i = 0; i < placed.size() && i < kListLimit; ++i) {
            lines.push_back("    prop " + std::to_string(placed[i]->handle) + ": " +
                            Describe(StateOf(*placed[i])));
        }
        if (placed.size() > kListLimit) {
            lines.push_back("    ... and " + std::to_string(placed.size() - kListLimit) + " more");
        }
        for (const auto& [name, count] : skipped_) {
            lines.push_back("the host lacks " + name + ": " +
                            Plural(static_cast<size_t>(count), "call", "calls") + " skipped");
        }
        if (!violations_.empty()) {
            lines.push_back(Plural(violations_.size(), "call", "calls") +
                            " broke the natives' contract:");
            for (size_t i = 0; i < violations_.size() && i < kViolationLimit; ++i) {
                lines.push_back("    " + violations_[i]);
            }
        }
        lines.push_back(Plural(calls_.size(), "native call", "native calls") + " in " +
                        Plural(lastFrame, "frame", "frames"));
    }

    const std::vector<host::NativeCallRecord>& calls_;
    const std::vector<SaveFileChange>& saves_;
    const host::World& world_;
    std::vector<Told> told_;

    // This frame.
    uint64_t frame_ = 0;
    bool inFrame_ = false;
    std::vector<Pending> pending_;
    bool hudReached_ = false;
    bool cloneClicked_ = false;
    std::vector<int32_t> loaded_;
    std::set<int32_t> created_;  // props and cameras
    std::map<std::pair<Change, int32_t>, Run> changes_;
    MenuView menu_;
    bool menuDrawn_ = false;
    std::vector<std::string> afterClick_;  // what a row's effect did, told after the click

    // The whole play.
    std::map<int32_t, PropState> props_;  // placed props and camera anchors
    std::set<int32_t> anchors_;
    float anchorAt_[3] = {};
    std::map<int32_t, std::array<float, 3>> cameraOffsets_;
    std::map<std::pair<Change, int32_t>, Run> runs_;
    std::optional<MenuView> shownMenu_;
    int counter_ = -1;
    bool ranked_ = false;
    bool active_ = false;
    std::map<std::string, int> skipped_;
    std::vector<std::string> violations_;
    std::set<const SaveFileChange*> reported_;
};

}  // namespace

std::vector<editor::PlacementRecord> DecodeSaveFile(const std::vector<char>& bytes) {
    std::vector<editor::PlacementRecord> records(bytes.size() / kRecordBytes);
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * kRecordBytes);
    return records;
}

std::vector<std::string> BuildAccount(const std::vector<host::NativeCallRecord>& calls,
                                      const std::vector<SaveFileChange>& saves,
                                      const host::World& world) {
    return AccountBuilder(calls, saves, world).Build();
}

}  // namespace sandbox
