/*
 * Holds one opened layout in memory, edits it and writes it out again. Open brings JSON and save
 * bytes to the same encoded form, sorts the records into usable props and ones left out with a
 * reason, and keeps the file's bytes and first props as the base for later comparison. Most edits
 * check the selection, work on a copy of the layout and hand it to Apply, which takes it over only
 * if the edited props are still usable; Delete and Add change the layout directly after their own
 * checks. A refused edit leaves the layout as it was.
 */
#include "tools/studio/Studio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "editor/EditingAngles.h"
#include "editor/SaveFormat.h"
#include "tools/layout/Compare.h"
#include "tools/layout/Edit.h"
#include "tools/layout/FloatText.h"
#include "tools/layout/JsonForm.h"
#include "tools/layout/Report.h"
#include "tools/layout/Rotation.h"
#include "tools/studio/MemoryFile.h"

namespace studio {

namespace {

using editor::save::Verdict;
using layout::Counted;
using layout::Degrees;
using layout::Joined;

constexpr double kDegreesPerRadian = 57.295779513082323;

// Judged with 0, as Open does, so that the limit on how many props LOAD reads plays no part.
bool Usable(const PlacementRecord& record) {
    return editor::save::Judge(record, 0) == Verdict::Taken;
}

// The view shares the vector's memory and must not outlive it or a change of its size.
std::string_view AsText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A save held in memory read as the layout tool reads a file: `read` gets its SaveReader.
template <typename Read>
auto ReadSave(const std::string& name, const Bytes& bytes, Read read) {
    // The order of these three matters: they are destroyed in reverse, so the reader goes while
    // its file is still in place, and the seam returns to the system before the file goes. Calls
    // must not be nested, since the inner one's end would take the seam from the outer.
    MemoryFile file(name, AsText(bytes));
    ReadingFrom reading(file);
    layout::SaveReader save;
    save.Open(name);
    return read(save);
}

// Whether every number of `values` is a finite single-precision float, and those floats.
bool Floats(std::initializer_list<double> values, float* out) {
    // `out` needs room for as many floats as there are values, and is partly written when the
    // answer is false. Rounding is accepted, overflow is not: 0.1 passes as the nearest float,
    // 1e39 becomes infinite and fails.
    for (double value : values) {
        *out = static_cast<float>(value);
        if (!std::isfinite(*out++)) return false;
    }
    return true;
}

Outcome Refused(std::string why) { return {false, std::move(why) + "; nothing was changed"}; }

const char* kNotFloats = "the numbers must be ones a single-precision float holds";

std::string PropsText(size_t count) { return Counted(count, "prop", "props"); }

}  // namespace

Studio::Studio() = default;

Outcome Studio::TooLarge(const std::string& name, uint64_t size) {
    // The size alone is needed here, not the bytes. The division drops an incomplete last record
    // from the count.
    return {false, name + " is " + Counted(size, "byte", "bytes") + " (" +
                       Counted(size / editor::save::kRecordBytes, "record", "records") +
                       " as a save); the studio reads files of at most " +
                       std::to_string(kLargestFile) + " bytes (a save SAVE writes is at most " +
                       std::to_string(editor::kTableRows * editor::save::kRecordBytes) +
                       "), and `layout check` reads any size; nothing was opened"};
}

Outcome Studio::Open(const std::string& name, std::string_view bytes) {
    // Everything up to the last refusal is built in local variables, so a file that can't be
    // opened leaves the layout before it untouched.
    if (bytes.size() > kLargestFile) return TooLarge(name, bytes.size());
    Bytes file;
    // Either the content or the name is enough. A file named as JSON that isn't any is thus
    // refused with the line of its problem, rather than read as records.
    if (layout::KindOf(bytes) == layout::FileKind::Json || layout::NamedAsJson(name)) {
        Records records;
        layout::JsonProblem problem;
        if (!layout::FromJson(bytes, records, problem)) {
            std::string where = name + ":" + std::to_string(problem.line) + ": ";
            if (!problem.field.empty()) where += problem.field + ": ";
            return {false, where + problem.message + "; nothing was opened"};
        }
        // Encoding the records lets JSON go through the same judging as a save, and means that
        // `file_` holds save bytes whatever was opened.
        file = editor::save::EncodeRecords(records);
    } else {
        file.assign(bytes.begin(), bytes.end());
    }
    Records usable;
    std::vector<LeftOut> leftOut;
    for (const editor::save::JudgedRecord& entry :
         editor::save::JudgeFile(file.data(), file.size())) {
        // Each record ends up in exactly one of the two lists, so their sizes add up to this one's
        // index, counted from 0: after 3 usable and 1 left out comes index 4.
        uint64_t index = usable.size() + leftOut.size();
        // An incomplete tail has no whole record to judge, so it is dealt with before the judging
        // below; its length is what the division leaves over.
        if (entry.verdict == Verdict::Partial) {
            leftOut.push_back(
                {index, layout::VerdictText(entry.verdict) + " (" +
                            Counted(file.size() % editor::save::kRecordBytes, "byte", "bytes") +
                            ")"});
            continue;
        }
        // Past the 100th prop LOAD reads no more; what it would make of the record still tells
        // whether it can be a prop once others make room.
        Verdict verdict = editor::save::Judge(entry.record, 0);
        // A record's own fault is reported ahead of a lack of room, so the count of props is
        // looked at only for a record that could be one.
        if (verdict == Verdict::BadModel) {
            leftOut.push_back({index, layout::VerdictText(verdict) + " (" +
                                          std::to_string(entry.record.placement.modelIndex) + ")"});
        } else if (verdict != Verdict::Taken) {
            leftOut.push_back({index, layout::VerdictText(verdict)});
        } else if (usable.size() == kMostProps) {
            leftOut.push_back(
                {index, "past the " + std::to_string(kMostProps) + " props the studio holds"});
        } else {
            usable.push_back(entry.record);
        }
    }
    std::string check = ReadSave(name, file, [&](layout::SaveReader& save) {
        std::ostringstream out;
        layout::SaveTally tally;
        layout::PrintVerdicts(name, save, tally, out);
        return out.str();
    });
    // Its last line: "LOAD builds 98 props from 100 records: 2 bad model indices."
    std::string verdict = check.substr(check.rfind('\n', check.size() - 2) + 1);
    // Drops the closing newline, which the search above skipped by starting at size - 2. Were
    // there a single line, the search would find nothing and npos + 1 would wrap to 0, taking the
    // whole text.
    verdict.pop_back();
    // An empty file does open, as an empty layout; only one with content and no usable prop is
    // refused. The verdict loses its full stop because the sentence goes on.
    if (usable.empty() && !file.empty()) {
        return {false, name + " is no layout: " + verdict.substr(0, verdict.size() - 1) +
                           "; nothing was opened"};
    }
    name_ = name;
    file_ = std::move(file);
    // Copied before `usable` is moved away. The base for Unchanged is the usable props and not the
    // file's records, so records left out on opening don't count as a change.
    opened_ = usable;
    layout_ = std::move(usable);
    leftOut_ = std::move(leftOut);
    std::string message = "opened " + name + ": " + verdict;
    if (!leftOut_.empty()) {
        message += " " + Counted(leftOut_.size(), "record is", "records are") +
                   " not in the layout, and no save of the studio holds " +
                   (leftOut_.size() == 1 ? "it." : "them.");
    }
    return {true, message};
}

std::string Studio::CheckText() const {
    // An empty name stands for nothing opened yet.
    if (name_.empty()) return {};
    return ReadSave(name_, file_, [&](layout::SaveReader& save) {
        std::ostringstream out;
        layout::SaveTally tally;
        layout::PrintVerdicts(name_, save, tally, out);
        return out.str();
    });
}

std::string Studio::DiffText() const {
    auto props = [](layout::SaveReader& save) {
        std::vector<layout::Prop> read;
        layout::ReadProps(save, read);
        return read;
    };
    // Both sides pass through the same reader, so they differ only by their records. The later
    // side is what SaveBytes writes, so props past the save's limit are absent from it even though
    // the layout holds them.
    std::vector<layout::Prop> before = ReadSave(name_, file_, props);
    std::vector<layout::Prop> after = ReadSave(editor::save::kFileName, SaveBytes(), props);
    layout::LayoutChanges changes = layout::Compare(before, after);
    std::string text;
    for (const layout::PropChange& change : changes.changes) {
        // Props that stayed as they were are only counted, in the last line.
        if (!change.Unchanged()) {
            text += layout::Describe(change) + "\n";
        }
    }
    return text + "the save against " + (name_.empty() ? "nothing" : name_) + ": " +
           layout::Summary(changes) + "; " + PropsText(changes.Unchanged()) + " unchanged\n";
}

// The comparison covers the whole layout in its order, past the save's limit too. An edit taken
// back by hand counts as unchanged only if the encoded bytes come out the same.
bool Studio::Unchanged() const { return LayoutBytes() == editor::save::EncodeRecords(opened_); }

Bytes Studio::SaveBytes() const {
    // The cut keeps the first props in the layout's order, so deleting an early one brings a later
    // one into the save.
    size_t count = std::min(layout_.size(), static_cast<size_t>(editor::kTableRows));
    return editor::save::EncodeRecords(Records(layout_.begin(), layout_.begin() + count));
}

std::string Studio::SaveJson() const {
    // Going through the save's bytes gives the JSON exactly the props the save has, with the same
    // cut.
    Bytes bytes = SaveBytes();
    layout::JsonWriter writer;
    std::string text;
    writer.Begin(text);
    for (const PlacementRecord& record : editor::save::DecodeRecords(bytes.data(), bytes.size())) {
        writer.Add(text, record);
    }
    writer.End(text);
    return text;
}

size_t Studio::PropsPastLimit() const {
    // Taking the smaller number first keeps the unsigned subtraction from wrapping: with a limit
    // of 100, 98 props give 0 and 103 give 3.
    return layout_.size() - std::min(layout_.size(), static_cast<size_t>(editor::kTableRows));
}

Bytes Studio::LayoutBytes() const { return editor::save::EncodeRecords(layout_); }

void Studio::RestoreLayout(const uint8_t* bytes, size_t size) {
    // Meant for bytes that LayoutBytes gave: the records are not judged again. The opened file,
    // its first props and the list of those left out stay, so the comparisons keep their base.
    layout_ = editor::save::DecodeRecords(bytes, size);
}

// `refusal` is written only when the answer is false. The edits call this first, as they index the
// layout with the selection unchecked afterwards.
bool Studio::Known(const Selection& props, Outcome& refusal) const {
    if (props.empty()) {
        refusal = Refused("no prop is selected");
        return false;
    }
    std::vector<bool> seen(layout_.size(), false);
    for (int index : props) {
        // A repeated index is refused as well, since the edits go through the selection one by
        // one: {3, 3} would move prop 3 twice. The range is tested before `seen` is indexed.
        if (index < 0 || static_cast<size_t>(index) >= layout_.size() || seen[index]) {
            refusal = Refused("the selection names no prop " + std::to_string(index));
            return false;
        }
        seen[index] = true;
    }
    return true;
}

Outcome Studio::Apply(const Selection& props, const Records& edited, std::string done) {
    // Only the props named here are judged, so a caller must keep its changes to them. `edited` is
    // a full layout, not just the selection, and is taken over whole or not at all.
    for (int index : props) {
        if (!Usable(edited[index])) {
            return Refused("prop " + std::to_string(index) +
                           " would leave the range of single-precision floats, and LOAD would "
                           "skip it");
        }
    }
    layout_ = edited;
    return {true, done};
}

void Studio::Reference(const Selection& props, float point[3]) const {
    Records chosen;
    for (int index : props) chosen.push_back(layout_[index]);
    // A single prop is its own reference point, with its exact coordinates rather than a computed
    // centre.
    if (chosen.size() == 1) {
        std::copy_n(chosen[0].transform.position, 3, point);
        return;
    }
    layout::LayoutCentre(chosen, point[0], point[1]);
    // Several props share the height of the lowest: 3, 1 and 2 give 1. The first one's height is
    // just where the search starts.
    point[2] = chosen.empty() ? 0.0f : chosen[0].transform.position[2];
    for (const PlacementRecord& record : chosen) {
        point[2] = std::min(point[2], record.transform.position[2]);
    }
}

Outcome Studio::MoveBy(const Selection& props, double dx, double dy, double dz) {
    Outcome refusal;
    if (!Known(props, refusal)) return refusal;
    float by[3];
    if (!Floats({dx, dy, dz}, by)) return Refused(kNotFloats);
    layout::LayoutMove move;
    // The shift uses the rounded floats, the same ones the message reports.
    move.ShiftBy(by[0], by[1], by[2]);
    Records edited = layout_;
    for (int index : props) move.Apply(edited[index]);
    return Apply(props, edited, "moved " + PropsText(props.size()) + " by (" + Joined(by, 3) + ")");
}

Outcome Studio::MoveTo(const Selection& props, double x, double y, double z) {
    Outcome refusal;
    if (!Known(props, refusal)) return refusal;
    float to[3];
    if (!Floats({x, y, z}, to)) return Refused(kNotFloats);
    Records edited = layout_;
    // Written straight in, one prop lands exactly on the numbers asked for; adding a difference to
    // its old position could round.
    if (props.size() == 1) {
        std::copy_n(to, 3, edited[props[0]].transform.position);
    } else {
        float from[3];
        Reference(props, from);
        layout::LayoutMove move;
        // A group shifts as one and keeps its shape: with its reference point at (2, 2, 0) and a
        // target of (5, 2, 0), each prop moves by (3, 0, 0).
        move.ShiftBy(to[0] - from[0], to[1] - from[1], to[2] - from[2]);
        for (int index : props) move.Apply(edited[index]);
    }
    return Apply(props, edited, "moved " + PropsText(props.size()) + " to (" + Joined(to, 3) + ")");
}

Outcome Studio::Turn(const Selection& props, double degrees, bool eachAboutItself) {
    Outcome refusal;
    if (!Known(props, refusal)) return refusal;
    float turn;
    // The float serves to refuse numbers out of range and to word the message; the radians are
    // worked out from the degrees as given.
    if (!Floats({degrees}, &turn)) return Refused(kNotFloats);
    float radians = layout::TurnRadians(degrees);
    Records edited = layout_;
    std::string about = " each about itself";
    if (eachAboutItself) {
        for (int index : props) {
            // Each prop needs a move of its own, because the point it turns about is its own
            // position.
            layout::LayoutMove move;
            const float* position = edited[index].transform.position;
            move.TurnBy(radians, position[0], position[1]);
            move.Apply(edited[index]);
        }
    } else {
        float middle[3];
        // The middle is taken once, before any prop turns, so the whole group turns about one
        // fixed point. Its height isn't used. For a single prop this is its own position, as in
        // the other branch.
        Reference(props, middle);
        layout::LayoutMove move;
        move.TurnBy(radians, middle[0], middle[1]);
        for (int index : props) move.Apply(edited[index]);
        about = " about (" + Joined(middle, 2) + ")";
    }
    return Apply(props, edited,
                 "turned " + PropsText(props.size()) + " by " + layout::FloatText(turn) +
                     " degrees" + about);
}

Outcome Studio::SnapPositions(const Selection& props, double step) {
    Outcome refusal;
    if (!Known(props, refusal)) return refusal;
    float grid;
    // The test is on the rounded float: a step such as 1e-50 becomes 0 and is refused here, before
    // it could be divided by.
    if (!Floats({step}, &grid) || grid <= 0.0f) return Refused("the grid's step must be above 0");
    Records edited = layout_;
    for (int index : props) {
        float* position = edited[index].transform.position;
        // Only x and y are snapped; the height stays. With a step of 0.5, 1.3 is 2.6 steps, rounds
        // to 3 and becomes 1.5. Halves round away from zero, so -0.25 becomes -0.5.
        for (int axis = 0; axis < 2; ++axis) {
            position[axis] = static_cast<float>(std::round(position[axis] / double{grid}) * grid);
        }
    }
    return Apply(
        props, edited,
        "snapped " + PropsText(props.size()) + " to the grid of " + layout::FloatText(grid));
}

Outcome Studio::SnapAngles(const Selection& props, double degrees) {
    Outcome refusal;
    if (!Known(props, refusal)) return refusal;
    float step;
    if (!Floats({degrees}, &step) || step <= 0.0f) {
        return Refused("the angle's step must be above 0");
    }
    Records edited = layout_;
    size_t kept = 0;
    for (int index : props) {
        float(&rotation)[4] = edited[index].transform.rotation;
        layout::EditingAngles angles = layout::RecoverAngles(rotation);
        // Without a unit quaternion there are no angles to snap, so the prop is left alone and
        // counted for the message, and the others are still snapped.
        if (angles.status == layout::EditingAngles::Status::NotUnit) {
            ++kept;
            continue;
        }
        auto snapped = [&](double radians) {
            // Each angle is rounded on its own, in degrees: with a step of 15, 0.5 radians is
            // about 28.65 degrees, or 1.91 steps, and becomes 30 degrees.
            return layout::TurnRadians(std::round(radians * kDegreesPerRadian / step) * step);
        };
        // `rotation` refers into `edited`, so this writes the new quaternion in place.
        editor::QuaternionFromAngles(snapped(angles.x), snapped(angles.y), snapped(angles.z),
                                     rotation);
    }
    std::string done = "snapped the angles of " + PropsText(props.size() - kept) + " to " +
                       layout::FloatText(step) + " degrees";
    if (kept > 0) done += "; " + PropsText(kept) + " whose rotation is no unit quaternion stayed";
    return Apply(props, edited, done);
}

Outcome Studio::Duplicate(const Selection& props, double dx, double dy, Selection& copies) {
    Outcome refusal;
    if (!Known(props, refusal)) return refusal;
    float by[2];
    if (!Floats({dx, dy}, by)) return Refused(kNotFloats);
    // Checked ahead of the copying, for the whole selection: either each prop gets its copy or
    // none does.
    if (layout_.size() + props.size() > kMostProps) {
        return Refused("the studio holds at most " + PropsText(kMostProps));
    }
    Records edited = layout_;
    Selection made;
    for (int index : props) {
        PlacementRecord copy = layout_[index];
        copy.transform.position[0] += by[0];
        copy.transform.position[1] += by[1];
        // Copies go at the end, so the originals keep their indices. The index is read before the
        // push: in a layout of 10 the first copy is prop 10.
        made.push_back(static_cast<int>(edited.size()));
        edited.push_back(copy);
    }
    // The new indices are judged, not the originals, since it is the copies that the offset may
    // carry out of range. `copies` is left as it was on a refusal.
    Outcome outcome = Apply(made, edited, "duplicated " + PropsText(props.size()));
    if (outcome.done) copies = made;
    return outcome;
}

Outcome Studio::Delete(const Selection& props) {
    Outcome refusal;
    if (!Known(props, refusal)) return refusal;
    std::vector<bool> gone(layout_.size(), false);
    // Marking first and filtering afterwards keeps the indices valid throughout; erasing one by
    // one would shift those still to go. Props after a deleted one move down, so selections made
    // before no longer fit.
    for (int index : props) gone[index] = true;
    Records kept;
    for (size_t index = 0; index < layout_.size(); ++index) {
        if (!gone[index]) kept.push_back(layout_[index]);
    }
    layout_ = std::move(kept);
    return {true, "deleted " + PropsText(props.size())};
}

Outcome Studio::Add(int model, int64_t room, double x, double y, double z) {
    if (!editor::InCatalogue(model)) {
        return Refused("model " + std::to_string(model) + " names no catalogue model (0 to " +
                       std::to_string(editor::kModelCount - 1) + ")");
    }
    // The key arrives in 64 bits so that one too large is refused here instead of being cut by the
    // cast below.
    if (room < INT32_MIN || room > INT32_MAX) return Refused("a room key is a 32-bit integer");
    float at[3];
    if (!Floats({x, y, z}, at)) return Refused(kNotFloats);
    if (layout_.size() >= kMostProps) {
        return Refused("the studio holds at most " + PropsText(kMostProps));
    }
    // The checks above take the place of Apply's judging. The new prop starts unturned, with the
    // identity quaternion, and becomes the layout's last.
    PlacementRecord record{{model, static_cast<int32_t>(room)},
                           {{at[0], at[1], at[2]}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    layout_.push_back(record);
    return {true, "added model " + std::to_string(model) + " at (" + Joined(at, 3) + ")"};
}

std::string PositionText(const PlacementRecord& record) {
    return Joined(record.transform.position, 3);
}

std::string AnglesText(const PlacementRecord& record) {
    layout::EditingAngles angles = layout::RecoverAngles(record.transform.rotation);
    // The angles mean nothing for a quaternion that isn't of unit length, so words stand in for
    // them.
    if (angles.status == layout::EditingAngles::Status::NotUnit) return "no rotation";
    return Degrees(angles.x) + ", " + Degrees(angles.y) + ", " + Degrees(angles.z);
}

}  // namespace studio
