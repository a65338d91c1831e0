#include "tools/sandbox/Account.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace sandbox {

namespace {

constexpr size_t kRecordBytes = sizeof(editor::PlacementRecord);
constexpr size_t kListLimit = 12;       // props listed at the end before "and n more"
constexpr size_t kViolationLimit = 10;  // contract breaches listed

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

int CatalogueIndex(uint32_t hash) {
    auto at = std::find(editor::kModelCatalogue.begin(), editor::kModelCatalogue.end(), hash);
    return at == editor::kModelCatalogue.end()
               ? -1
               : static_cast<int>(at - editor::kModelCatalogue.begin());
}

std::string Model(uint32_t hash) {
    int index = CatalogueIndex(hash);
    return index < 0 ? "model " + Hex(hash) : "model " + std::to_string(index);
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

// The menu as the HUD drew it in one frame.
struct MenuView {
    bool toggles[4] = {};  // X, Y, Z, SNAP highlighted
    std::string mode;      // row 4's label
    int model = -1;        // the number beside OBJECT
    bool operator==(const MenuView&) const = default;
};

constexpr const char* kToggleNames[4] = {"X lock", "Y lock", "Z lock", "SNAP"};
constexpr int32_t kHighlights[4][3] = {{100, 20, 20}, {20, 100, 20}, {20, 20, 100}, {100, 20, 100}};

// A stretch of consecutive frames in which one prop was moved (or turned).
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
            if (call.frame != frame_) {
                if (inFrame_) EndFrame();
                BeginFrame(call.frame);
            }
            Call(call);
            lastFrame = call.frame;
        }
        if (inFrame_) EndFrame();
        // Saves seen in frames in which the plug-in called nothing.
        for (const SaveFileChange& save : saves_) {
            if (!save.frame || reported_.count(&save)) continue;
            DescribeSave(save, lines_);
        }
        CloseRuns(moveRuns_, {}, "moved", 3);
        CloseRuns(turnRuns_, {}, "turned", 4);
        Summary(lastFrame);
        return std::move(lines_);
    }

private:
    using Pending = std::function<void(std::vector<std::string>&)>;

    std::string At() const { return "frame " + std::to_string(frame_) + ": "; }

    void BeginFrame(uint64_t frame) {
        frame_ = frame;
        inFrame_ = true;
        pending_.clear();
        hudReached_ = false;
        cloneClicked_ = false;
        loaded_.clear();
        moved_.clear();
        turned_.clear();
        created_.clear();
        menu_ = MenuView{};
        menuDrawn_ = false;
        frameTotal_ = -1;
        afterClicks_.clear();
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
            pending_.push_back([this, &save](auto& out) { DescribeSave(save, out); });
        }
        if (!loaded_.empty()) {
            pending_.push_back([this, handles = loaded_](auto& out) {
                out.push_back(At() + "loaded " + std::to_string(handles.size()) +
                              (handles.size() == 1 ? " prop" : " props") + " from ObjectSave.bin");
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
            if (IntArg(call, 0) == 1) {
                Say("editor switched on: the free camera looks at its anchor at " +
                    Point(anchorAt_));
                active_ = true;
            } else {
                Say("editor switched off: the player has control again");
                active_ = false;
            }
        } else if (name == "CREATE_OBJECT") {
            Create(call);
        } else if (name == "SET_OBJECT_COORDINATES" || name == "SET_OBJECT_QUATERNION") {
            Place(call, name == "SET_OBJECT_COORDINATES");
        } else if (name == "ADD_OBJECT_TO_INTERIOR_ROOM_BY_KEY") {
            auto prop = props_.find(IntArg(call, 0));
            if (prop != props_.end()) prop->second.room = IntArg(call, 1);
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
        bool placed = call.args.size() > 5 && call.args[5].word != 0;
        if (!placed) {
            // The camera's anchor: part of switching on.
            anchors_.insert(id);
            std::copy(prop.position, prop.position + 3, anchorAt_);
            return;
        }
        props_[id] = prop;
        created_.insert(id);
        if (!hudReached_) {
            loaded_.push_back(id);
            return;
        }
        const char* how = cloneClicked_ ? "cloned" : "spawned";
        pending_.push_back([this, id, how](auto& out) {
            out.push_back(At() + how + " prop " + std::to_string(id) + ": " + Describe(props_[id]));
        });
    }

    void Place(const host::NativeCallRecord& call, bool position) {
        auto prop = props_.find(IntArg(call, 0));
        if (prop == props_.end()) return;
        float* value = position ? prop->second.position : prop->second.quaternion;
        int count = position ? 3 : 4;
        // Part of a creation in this frame, not an edit.
        if (!created_.count(prop->first)) {
            auto& changes = position ? moved_ : turned_;
            if (!changes.count(prop->first)) {
                Run run{frame_, frame_, {}, {}};
                std::copy(value, value + count, run.from);
                changes[prop->first] = run;
            }
            for (int i = 0; i < count; ++i) changes[prop->first].to[i] = FloatArg(call, 1 + i);
        }
        for (int i = 0; i < count; ++i) value[i] = FloatArg(call, 1 + i);
    }

    void Delete(const host::NativeCallRecord& call) {
        int32_t handle = IntArg(call, 0);
        if (anchors_.count(handle)) return;  // part of switching off
        auto prop = props_.find(handle);
        // The row's effect comes before the row's centre label; it reads better after it.
        if (call.writes.empty() || prop == props_.end()) {
            afterClicks_.push_back(At() + "asked to delete prop " + std::to_string(handle) +
                                   ", which is not there");
            return;
        }
        afterClicks_.push_back(At() + "deleted prop " + std::to_string(handle) + " (" +
                               Model(prop->second.model) + ")");
        props_.erase(prop);
    }

    static int RowAt(float labelY) {
        return static_cast<int>(std::lround((labelY + 0.0125f - 0.025f) / 0.05f));
    }

    void Text(const host::NativeCallRecord& call) {
        float x = FloatArg(call, 0), y = FloatArg(call, 1);
        if (Near(x, 0.5f) && Near(y, 0.5f)) {
            std::string label = TextArg(call, 3);
            if (label == "CLONE") cloneClicked_ = true;
            Say("clicked " + label);
            pending_.push_back([told = std::move(afterClicks_)](auto& lines) {
                lines.insert(lines.end(), told.begin(), told.end());
            });
            afterClicks_.clear();
        } else if (Near(x, 0.95f) && RowAt(y) == 4) {
            menu_.mode = TextArg(call, 3);
        }
    }

    void Number(const host::NativeCallRecord& call) {
        float x = FloatArg(call, 0), y = FloatArg(call, 1);
        if (Near(x, 0.98f) && RowAt(y) == 7) menu_.model = IntArg(call, 3);
        if (Near(x, 0.3f) && Near(y, 0.1f)) frameTotal_ = IntArg(call, 3);
    }

    void Rect(const host::NativeCallRecord& call) {
        if (!Near(FloatArg(call, 0), 0.95f)) return;
        menuDrawn_ = true;
        int row = static_cast<int>(std::lround((FloatArg(call, 1) - 0.025f) / 0.05f));
        if (row < 0 || row > 3) return;
        const int32_t* colour = kHighlights[row];
        if (IntArg(call, 4) == colour[0] && IntArg(call, 5) == colour[1] &&
            IntArg(call, 6) == colour[2]) {
            menu_.toggles[row] = true;
        }
    }

    // What the menu shows, the first time it is drawn and then whenever that changes. The
    // counter is left out: the spawns and deletes already tell it.
    void CompareMenu(std::vector<std::string>& out) {
        if (!menuDrawn_) return;
        lastTotal_ = frameTotal_;
        if (shownMenu_ && menu_ == *shownMenu_) return;
        std::vector<std::string> items;
        for (int i = 0; i < 4; ++i) {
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

    // Ends the runs of props that this frame did not change; the others go on.
    void CloseRuns(std::map<int32_t, Run>& runs, const std::map<int32_t, Run>& changes,
                   const char* verb, int count) {
        for (auto run = runs.begin(); run != runs.end();) {
            if (changes.count(run->first)) {
                ++run;
                continue;
            }
            const Run& done = run->second;
            if (!std::equal(done.from, done.from + count, done.to)) {
                std::string frames =
                    done.first == done.last
                        ? "frame " + std::to_string(done.first)
                        : "frames " + std::to_string(done.first) + "-" + std::to_string(done.last);
                std::string change = count == 3
                                         ? " from " + Point(done.from) + " to " + Point(done.to)
                                         : ": it now stands " + Turn(done.to);
                lines_.push_back(frames + ": " + verb + " prop " + std::to_string(run->first) +
                                 change);
            }
            run = runs.erase(run);
        }
        for (const auto& [handle, change] : changes) {
            auto run = runs.find(handle);
            if (run == runs.end()) {
                runs[handle] = change;
            } else {
                run->second.last = frame_;
                std::copy(change.to, change.to + count, run->second.to);
            }
        }
    }

    void EndFrame() {
        ReachHud();  // a frame without HUD still tells its save and load
        CloseRuns(moveRuns_, moved_, "moved", 3);
        CloseRuns(turnRuns_, turned_, "turned", 4);
        for (const Pending& tell : pending_) tell(lines_);
        lines_.insert(lines_.end(), afterClicks_.begin(), afterClicks_.end());
        CompareMenu(lines_);
        inFrame_ = false;
    }

    void DescribeSave(const SaveFileChange& save, std::vector<std::string>& out) const {
        std::string at = "frame " + std::to_string(save.frame) + ": ";
        if (!save.exists) {
            out.push_back(at + "ObjectSave.bin was removed");
            return;
        }
        size_t count = save.records.size();
        std::string text = at + "saved " + std::to_string(count) +
                           (count == 1 ? " record" : " records") + " into ObjectSave.bin (" +
                           std::to_string(save.bytes) + " bytes)";
        if (save.bytes % kRecordBytes != 0)
            text += ", " + std::to_string(save.bytes % kRecordBytes) + " bytes over";
        out.push_back(text);
        bool allMatch = true;
        for (size_t i = 0; i < count; ++i) {
            const editor::PlacementRecord& record = save.records[i];
            int index = record.placement.modelIndex;
            bool known = index >= 0 && index < editor::kModelCount;
            PropState state;
            state.model = known ? editor::kModelCatalogue[index] : 0;
            std::copy(record.transform.position, record.transform.position + 3, state.position);
            std::copy(record.transform.rotation, record.transform.rotation + 4, state.quaternion);
            state.room = record.placement.roomKey;
            std::string what =
                known ? Describe(state)
                      : "model index " + std::to_string(index) + " (no catalogue entry)";
            bool match =
                known &&
                std::any_of(save.props.begin(), save.props.end(), [&](const host::Prop& prop) {
                    return prop.model == state.model && prop.roomKey == state.room &&
                           std::memcmp(&prop.position, state.position, sizeof state.position) ==
                               0 &&
                           std::memcmp(prop.quaternion, state.quaternion,
                                       sizeof state.quaternion) == 0;
                });
            if (!match) allMatch = false;
            out.push_back("    #" + std::to_string(i) + ": " + what +
                          (match ? "" : "  <- no such prop in the world"));
        }
        if (count > 0 && allMatch)
            out.push_back("    every record is a prop standing in the world");
    }

    void Summary(uint64_t lastFrame) {
        lines_.push_back(
            "at the end (frame " + std::to_string(lastFrame) + "): the editor is " +
            (active_ ? "on" : "off") +
            (lastTotal_ >= 0 ? ", the counter last read " + std::to_string(lastTotal_) : ""));
        std::vector<const host::Prop*> placed;
        for (const auto& [handle, prop] : world_.props) {
            if (prop.createdWithFlag) placed.push_back(&prop);
        }
        lines_.push_back(std::to_string(placed.size()) +
                         (placed.size() == 1 ? " prop stands" : " props stand") + " in the world" +
                         (placed.empty() ? "" : ":"));
        for (size_t i = 0; i < placed.size() && i < kListLimit; ++i) {
            PropState state;
            state.model = placed[i]->model;
            state.position[0] = placed[i]->position.x;
            state.position[1] = placed[i]->position.y;
            state.position[2] = placed[i]->position.z;
            std::copy(placed[i]->quaternion, placed[i]->quaternion + 4, state.quaternion);
            state.room = placed[i]->roomKey;
            lines_.push_back("    prop " + std::to_string(placed[i]->handle) + ": " +
                             Describe(state));
        }
        if (placed.size() > kListLimit) {
            lines_.push_back("    ... and " + std::to_string(placed.size() - kListLimit) + " more");
        }
        for (const auto& [name, count] : skipped_) {
            lines_.push_back("the host lacks " + name + ": " + std::to_string(count) +
                             " calls skipped");
        }
        if (!violations_.empty()) {
            lines_.push_back(std::to_string(violations_.size()) +
                             " calls broke the natives' contract:");
            for (size_t i = 0; i < violations_.size() && i < kViolationLimit; ++i) {
                lines_.push_back("    " + violations_[i]);
            }
        }
        lines_.push_back(std::to_string(calls_.size()) + " native calls in " +
                         std::to_string(lastFrame) + " frames");
    }

    const std::vector<host::NativeCallRecord>& calls_;
    const std::vector<SaveFileChange>& saves_;
    const host::World& world_;
    std::vector<std::string> lines_;

    // This frame.
    uint64_t frame_ = 0;
    bool inFrame_ = false;
    std::vector<Pending> pending_;
    bool hudReached_ = false;
    bool cloneClicked_ = false;
    std::vector<int32_t> loaded_;
    std::set<int32_t> created_;
    std::map<int32_t, Run> moved_, turned_;
    MenuView menu_;
    bool menuDrawn_ = false;
    int frameTotal_ = -1;
    std::vector<std::string> afterClicks_;  // what a row's effect did, told after the click

    // The whole play.
    std::map<int32_t, PropState> props_;
    std::set<int32_t> anchors_;
    float anchorAt_[3] = {};
    std::map<int32_t, Run> moveRuns_, turnRuns_;
    std::optional<MenuView> shownMenu_;
    int lastTotal_ = -1;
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
