// The editor under random play. The input is a play of the play-script vocabulary, decoded step
// by step (tools/playgen/PlayDecoder.h: keys down, up and tapped, F12 among them, the cursor
// anywhere, off the screen too, mouse, wheel, drags, clicks on every row, frames, ranked on and
// off, natives taken away, the save file gone, a folder, empty or with records and bytes added,
// state changes, kills and rebuilds), and played against the editor in the simulated host as
// the sandbox plays it (tools/playgen/InProcessPlay.h).
//
// After every frame, what must always hold:
//  - every native call kept its contract;
//  - `lastIndex` lies in -1..99 and `modelIndex` in 0..12 (a row written outside 0..99 is caught
//    by UBSan's bounds check of the table's arrays, which the fuzz build has);
//  - the counter drawn shows `lastIndex` + 1 as the tick found it: the rows before the frame,
//    or those a LOAD of the same tick built;
//  - every placed prop in the world has a catalogue model and was set up as a placed prop;
//    `selected` is -1 or a placed prop's handle; while the table holds rows, `selected` is the
//    top row's prop; each row's prop stands in the world as the row says;
//  - no camera or anchor leaked across F12 cycles: at most one of each alive while the editor
//    is on, none while it is off;
//  - the save file (SaveFileInvariants below): what a SAVE wrote and kept of the file it
//    replaced, and what a LOAD built;
//  - a killed or absent editor thread was not ticked, and a running one was.
// Where the host lacks a native, the editor cannot keep the world in step with its table (a prop
// it could not turn keeps its rotation), so from the first `lack` on only the checks that hold
// whatever the host answers are made.
//
// To replay a finding as a play script, in the sandbox of either build:
//   build/fuzz/tools/playgen/playgen --input FILE -o finding.play
//   build/native/tools/sandbox/sandbox finding.play
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "editor/SaveCopies.h"
#include "editor/SaveFormat.h"
#include "fuzz/Check.h"
#include "tools/playgen/InProcessPlay.h"
#include "tools/playgen/PlayDecoder.h"
#include "tools/playgen/RandomPlay.h"
#include "tools/sandbox/Outputs.h"

namespace {

namespace fs = std::filesystem;
namespace save = editor::save;
using fuzz::Require;
using sandbox::SaveFileContent;

using Rows = std::vector<editor::PlacementRecord>;

// The table's rows into `rows`, which keeps its room.
void NoteRows(const CustomThread& thread, Rows& rows) {
    rows.clear();
    for (int row = 0; row <= thread.lastIndex && row < editor::kTableRows; ++row) {
        rows.push_back({thread.placements[row], thread.transforms[row]});
    }
}

Rows TableRows(const CustomThread& thread) {
    Rows rows;
    NoteRows(thread, rows);
    return rows;
}

bool SameBits(const editor::PlacementRecord& a, const editor::PlacementRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameTransform(const editor::Transform& a, const editor::Transform& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameRows(const Rows& a, const Rows& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameBits(a[i], b[i])) return false;
    }
    return true;
}

// The records a LOAD of these bytes builds, by the one rule for LOAD.
Rows TakenRecords(const std::vector<uint8_t>& bytes) {
    Rows taken;
    for (const save::JudgedRecord& judged : save::JudgeFile(bytes.data(), bytes.size())) {
        if (judged.verdict == save::Verdict::Taken) taken.push_back(judged.record);
    }
    return taken;
}

// The number the counter showed in the frame just run, or -1 when it was not drawn.
long DrawnCounter(const host::World& world) {
    for (const host::DrawItem& item : world.drawList) {
        if (item.kind == host::DrawItem::Kind::Text && item.textKey == "NUMBER" &&
            item.x == editor::hud::kCounterNumberX && item.y == editor::hud::kCounterY) {
            return std::strtol(item.text.c_str(), nullptr, 10);
        }
    }
    return -1;
}

// What the tick of a frame starts from: the play as it stood after the last frame and the steps
// between.
struct Before {
    size_t rowCount = 0;
    Rows rows;  // only while a SAVE is requested: what it must write
    bool saveRequested = false;
    bool loadRequested = false;
    bool threadKilled = false;
    bool threadInTable = false;
    uint64_t lookups = 0;
};

// The save file's invariants, in one place. A SAVE writes the table's rows, in order, as the
// whole file, and a LOAD of that file builds the same rows again; a SAVE that cannot write
// (the name is a folder) leaves what was there, its kept copies too. A SAVE lets go of the copies
// that hold what it wrote, keeps the file it replaced as the next copy (ObjectSave.bin.<number>)
// unless it was worth none (the new content, what a copy holds, larger than a copy may be), keeps
// the last kKeptCopies and changes no other: no two copies alike, none like the save file, none
// larger than kCopyMaxBytes. A LOAD builds
// the records the one rule for LOAD takes from the file as it is, in file order.
class SaveFileInvariants {
public:
    explicit SaveFileInvariants(fs::path path) : path_(std::move(path)) {}

    // The file and its copies as the next tick will find them.
    void Note() {
        now_ = sandbox::ReadSaveFile(path_);
        copies_ = ReadCopies();
    }

    // After a tick that carried out a SAVE of `rows`.
    void AfterSave(uint64_t frame, const Rows& rows) {
        SaveFileContent before = now_;
        Copies copiesBefore = copies_;
        Note();
        if (before.kind == SaveFileContent::Kind::Folder) {
            Require(now_.kind == SaveFileContent::Kind::Folder,
                    "frame %llu: a SAVE onto a folder did not leave the folder", Frame(frame));
            Require(copies_ == copiesBefore,
                    "frame %llu: a SAVE onto a folder changed the kept copies", Frame(frame));
            return;
        }
        Require(now_.kind == SaveFileContent::Kind::File, "frame %llu: a SAVE left no save file",
                Frame(frame));
        Rows decoded = save::DecodeRecords(now_.bytes.data(), now_.bytes.size());
        Require(now_.bytes == save::EncodeRecords(rows) && SameRows(decoded, rows),
                "frame %llu: the save file (%zu bytes) does not decode to the table's %zu rows "
                "in order",
                Frame(frame), now_.bytes.size(), rows.size());
        std::vector<save::JudgedRecord> judged =
            save::JudgeFile(now_.bytes.data(), now_.bytes.size());
        Require(save::TakenCount(judged) == static_cast<int>(rows.size()) &&
                    SameRows(TakenRecords(now_.bytes), rows),
                "frame %llu: a LOAD of the file just saved would not build the %zu rows saved",
                Frame(frame), rows.size());
        CheckCopies(frame, before, copiesBefore);
    }

    // After a tick that carried out a LOAD (after its SAVE, if it made one): the rows it built.
    Rows Loaded() const {
        return now_.kind == SaveFileContent::Kind::File ? TakenRecords(now_.bytes) : Rows{};
    }

private:
    struct Copy {
        uint32_t number;
        SaveFileContent content;
        bool operator==(const Copy&) const = default;
    };
    using Copies = std::vector<Copy>;  // oldest first

    Copies ReadCopies() const {
        Copies copies;
        std::vector<uint32_t> numbers;
        save::ListCopies(path_.string().c_str(), numbers);
        for (uint32_t number : numbers) {
            char copy[platform::kMaxPathSize];
            if (save::CopyPath(path_.string().c_str(), number, copy)) {
                copies.push_back({number, sandbox::ReadSaveFile(copy)});
            }
        }
        return copies;
    }

    // The copies after a SAVE that replaced `before`, which had the copies `earlier`.
    void CheckCopies(uint64_t frame, const SaveFileContent& before, const Copies& earlier) {
        auto holds = [](const Copies& copies, const SaveFileContent& content) {
            return std::any_of(copies.begin(), copies.end(),
                               [&](const Copy& copy) { return copy.content == content; });
        };
        bool worthACopy = before.kind == SaveFileContent::Kind::File &&
                          before.bytes.size() <= save::kCopyMaxBytes &&
                          before.bytes != now_.bytes && !holds(earlier, before);
        Copies expected;
        for (const Copy& copy : earlier) {
            if (copy.content != now_) expected.push_back(copy);
        }
        if (worthACopy) {
            expected.push_back({earlier.empty() ? 1 : earlier.back().number + 1, before});
            size_t kept = static_cast<size_t>(save::kKeptCopies);
            if (expected.size() > kept) expected.erase(expected.begin(), expected.end() - kept);
        }
        Require(copies_ == expected,
                "frame %llu: the SAVE left %zu kept copies, newest %u, where %zu were due, newest "
                "%u (the replaced file was worth %s)",
                Frame(frame), copies_.size(), copies_.empty() ? 0u : copies_.back().number,
                expected.size(), expected.empty() ? 0u : expected.back().number,
                worthACopy ? "a copy" : "no copy");
        for (size_t i = 0; i < copies_.size(); ++i) {
            Copies others(copies_.begin(), copies_.begin() + static_cast<ptrdiff_t>(i));
            Require(copies_[i].content.bytes.size() <= save::kCopyMaxBytes &&
                        copies_[i].content != now_ && !holds(others, copies_[i].content),
                    "frame %llu: copy %u is larger than a copy may be, or like the save file or "
                    "another copy",
                    Frame(frame), copies_[i].number);
        }
    }

    static unsigned long long Frame(uint64_t frame) { return frame; }
    fs::path path_;
    SaveFileContent now_;
    Copies copies_;
};

class Judge {
public:
    explicit Judge(playgen::InProcessPlay& play)
        : play_(play), thread_(play.thread), world_(play.host.world), save_(play.saveFile()) {
        play.host.input.recordPolls = true;
        save_.Note();
        Note();
    }

    void AfterStep(const sandbox::Action& step) {
        if (std::holds_alternative<sandbox::Lack>(step)) lacked_ = true;
        // Only these and the editor's SAVE change the file.
        if (std::holds_alternative<sandbox::SaveFileStep>(step)) save_.Note();
        Note();
    }

    void AfterFrame() {
        frame_ = play_.host.frame();
        Require(
            play_.host.natives.violations.empty(), "frame %llu: a call broke its contract: %s",
            Frame(),
            play_.host.natives.violations.empty() ? "" : play_.host.natives.violations[0].c_str());
        Require(thread_.lastIndex >= -1 && thread_.lastIndex < editor::kTableRows,
                "frame %llu: lastIndex is %d", Frame(), thread_.lastIndex);
        Require(editor::InCatalogue(thread_.modelIndex), "frame %llu: modelIndex is %d", Frame(),
                thread_.modelIndex);
        CheckTicks();
        // A request is carried out by the first tick that gets past the activation (a click on
        // its row later in the tick may set it again); only such a tick polls W, to pan.
        const std::vector<int>& polls = play_.host.input.polls;
        bool active = std::find(polls.begin(), polls.end(), editor::keys::kW) != polls.end();
        bool saved = before_.saveRequested && active;
        bool loaded = before_.loadRequested && active;
        if (saved) save_.AfterSave(frame_, before_.rows);
        Rows built = loaded ? save_.Loaded() : Rows{};
        CheckCounter(loaded ? built.size() : before_.rowCount);
        if (loaded) CheckLoad(built);
        CheckProps();
        CheckRig();
        Note();
    }

private:
    unsigned long long Frame() const { return frame_; }

    // The play as the next tick finds it.
    void Note() {
        before_.saveRequested = thread_.saveRequested;
        // Copied only for a SAVE to come: a play notes after every step and frame.
        before_.rowCount =
            static_cast<size_t>(std::clamp(thread_.lastIndex + 1, 0, editor::kTableRows));
        if (before_.saveRequested) NoteRows(thread_, before_.rows);
        before_.loadRequested = thread_.loadRequested;
        before_.threadInTable = play_.ThreadInTable();
        before_.threadKilled = LoadShared(thread_.state) == GameTypes::kStateKilled;
        before_.lookups = play_.host.lookupCalls.Value();
        play_.host.input.polls.clear();
    }

    // Every tick looks natives up (its first asks whether the game is ranked).
    void CheckTicks() {
        bool ticked = play_.host.lookupCalls.Value() != before_.lookups;
        if (!before_.threadInTable || before_.threadKilled) {
            Require(!ticked, "frame %llu: the editor thread was ticked while %s", Frame(),
                    before_.threadInTable ? "killed" : "out of the host's table");
        } else {
            Require(ticked, "frame %llu: the editor thread runs in the table but was not ticked",
                    Frame());
        }
    }

    // The counter is drawn after the tick's LOAD and before anything else changes the table.
    void CheckCounter(size_t rows) {
        long counter = DrawnCounter(world_);
        if (counter < 0) return;
        Require(counter == static_cast<long>(rows),
                "frame %llu: the counter shows %ld for %zu rows", Frame(), counter, rows);
    }

    // A LOAD empties the table and appends the records it takes; in the same tick a click can
    // change the table after it, and the left button the top row's place or rotation.
    void CheckLoad(const Rows& built) {
        if (thread_.clicked) return;
        Rows rows = TableRows(thread_);
        Require(rows.size() == built.size(),
                "frame %llu: a LOAD built %zu rows from a file of %zu usable records", Frame(),
                rows.size(), built.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            bool same = i + 1 == rows.size() ? std::memcmp(&rows[i].placement, &built[i].placement,
                                                           sizeof rows[i].placement) == 0
                                             : SameBits(rows[i], built[i]);
            Require(same, "frame %llu: row %zu after a LOAD is not the file's %zu-th usable record",
                    Frame(), i, i + 1);
        }
    }

    // A prop is set up in the tick that creates it and never changed back, so each is judged
    // once, after its frame: the world keeps every prop a LOAD no longer tracks, thousands of
    // them in a long play.
    void CheckProps() {
        for (auto it = world_.props.upper_bound(judgedUpTo_); it != world_.props.end(); ++it) {
            const host::Prop& prop = it->second;
            judgedUpTo_ = prop.handle;
            if (!host::IsPlacedProp(prop)) {
                anchors_.push_back(prop.handle);
                continue;
            }
            issued_.insert(prop.handle);
            bool catalogued = false;
            for (uint32_t model : editor::kModelCatalogue) catalogued |= prop.model == model;
            Require(catalogued, "frame %llu: prop %d has model 0x%x, from outside the catalogue",
                    Frame(), prop.handle, prop.model);
            if (lacked_) continue;
            Require(prop.health == editor::kPropHealth && prop.invincible && prop.frozen &&
                        !prop.dynamic && prop.existsOnAllMachines && !prop.canMigrate,
                    "frame %llu: prop %d is not set up as a placed prop", Frame(), prop.handle);
        }
        Require(thread_.selected == -1 || issued_.count(thread_.selected) == 1,
                "frame %llu: selected is %d, no placed prop's handle", Frame(), thread_.selected);
        if (lacked_) return;

        const host::Prop* selected = world_.FindProp(thread_.selected);
        Require(thread_.selected == -1 || (selected && host::IsPlacedProp(*selected)),
                "frame %llu: selected is %d, which no placed prop in the world has", Frame(),
                thread_.selected);
        if (thread_.lastIndex >= 0) {
            Require(thread_.selected == thread_.handles[thread_.lastIndex],
                    "frame %llu: selected is %d, the top row's prop is %d", Frame(),
                    thread_.selected, thread_.handles[thread_.lastIndex]);
        }
        CheckRowsShareNoProp();
        for (int row = 0; row <= thread_.lastIndex; ++row) CheckRow(row);
    }

    void CheckRowsShareNoProp() {
        rowProps_.assign(thread_.handles, thread_.handles + (thread_.lastIndex + 1));
        std::sort(rowProps_.begin(), rowProps_.end());
        auto shared = std::adjacent_find(rowProps_.begin(), rowProps_.end());
        Require(shared == rowProps_.end(), "frame %llu: rows share prop %d", Frame(),
                shared == rowProps_.end() ? 0 : *shared);
    }

    void CheckRow(int row) {
        int32_t handle = thread_.handles[row];
        const host::Prop* prop = world_.FindProp(handle);
        Require(prop && host::IsPlacedProp(*prop),
                "frame %llu: row %d names prop %d, which is not in the world", Frame(), row,
                handle);
        const editor::Placement& placement = thread_.placements[row];
        const editor::Transform& transform = thread_.transforms[row];
        editor::Transform standing = {
            {prop->position.x, prop->position.y, prop->position.z},
            {prop->quaternion[0], prop->quaternion[1], prop->quaternion[2], prop->quaternion[3]}};
        Require(prop->model == editor::kModelCatalogue[placement.modelIndex] &&
                    prop->roomKey == placement.roomKey && SameTransform(standing, transform),
                "frame %llu: row %d's prop %d does not stand as the row says", Frame(), row,
                handle);
    }

    // The camera and its anchor, the one prop the editor creates that is no placed prop.
    void CheckRig() {
        if (lacked_) return;
        std::erase_if(anchors_, [&](int32_t anchor) { return world_.FindProp(anchor) == nullptr; });
        size_t anchors = anchors_.size();
        size_t allowed = thread_.active ? 1 : 0;
        Require(world_.cameras.size() <= allowed && anchors <= allowed,
                "frame %llu: %zu cameras and %zu anchors alive while the editor is %s", Frame(),
                world_.cameras.size(), anchors, thread_.active ? "on" : "off");
    }

    playgen::InProcessPlay& play_;
    const CustomThread& thread_;
    const host::World& world_;
    SaveFileInvariants save_;
    Before before_;
    std::set<int32_t> issued_;       // every placed prop's handle seen
    std::vector<int32_t> anchors_;   // every other prop's (the editor creates only anchors)
    std::vector<int32_t> rowProps_;  // the rows' props of the frame, sorted
    int32_t judgedUpTo_ = 0;         // the newest prop judged: handles only grow
    bool lacked_ = false;
    uint64_t frame_ = 0;
};

// A folder of the process's own under the temporary folder, removed at exit.
const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tessal-fuzz-play-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "no folder of its own");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Folder(), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    playgen::InProcessPlay play(Folder());
    play.host.natives.recording = false;  // the contract checks only; no record of every call
    Judge judge(play);
    play.afterFrame = [&] { judge.AfterFrame(); };
    playgen::ByteSource bytes(data, size);
    playgen::PlayDecoder decoder(bytes, playgen::kFuzzFrameBudget);
    while (std::optional<sandbox::Action> step = decoder.Next(play)) {
        std::optional<std::string> failure = play.Play(*step);
        Require(!failure, "a step the decoder chose could not finish: %s: %s",
                sandbox::FormatStep(*step).c_str(), failure ? failure->c_str() : "");
        judge.AfterStep(*step);
    }
    return 0;
}
