#include "tools/layout/Compare.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "editor/SaveFormat.h"
#include "tools/layout/FloatText.h"
#include "tools/layout/Report.h"

namespace layout {

namespace {

using Kind = PropChange::Kind;

// Rotations this close (component by component, q and -q being one rotation) are one.
constexpr float kRotationTolerance = 1e-3f;

float Distance(const Prop& a, const Prop& b) {
    const float* p = a.placement.transform.position;
    const float* q = b.placement.transform.position;
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

bool SameRotation(const Prop& a, const Prop& b) {
    const float* p = a.placement.transform.rotation;
    const float* q = b.placement.transform.rotation;
    float same = 0.0f, opposite = 0.0f;
    for (int i = 0; i < 4; ++i) {
        same = std::max(same, std::fabs(p[i] - q[i]));
        opposite = std::max(opposite, std::fabs(p[i] + q[i]));
    }
    return std::min(same, opposite) <= kRotationTolerance;
}

int Model(const Prop& prop) { return prop.placement.placement.modelIndex; }

// What became of a prop found again in the other layout.
Kind KindOf(const Prop& before, const Prop& after, float tolerance) {
    if (Distance(before, after) > tolerance) return Kind::Moved;
    if (!SameRotation(before, after)) return Kind::Turned;
    if (before.placement.placement.roomKey != after.placement.placement.roomKey) {
        return Kind::Rehoused;
    }
    return Kind::Unchanged;
}

std::string Position(const Prop& prop) {
    const float* p = prop.placement.transform.position;
    return "(" + FloatText(p[0]) + ", " + FloatText(p[1]) + ", " + FloatText(p[2]) + ")";
}

}  // namespace

bool ReadProps(SaveReader& save, std::vector<Prop>& props) {
    props.clear();
    SaveTally tally;
    return Scan(save, tally, [&](uint64_t index, const editor::save::JudgedRecord& entry) {
        if (entry.verdict == editor::save::Verdict::Taken) props.push_back({index, entry.record});
        return editor::save::TakesAnother(tally.taken);
    });
}

size_t LayoutChanges::Count(Kind kind) const {
    return static_cast<size_t>(std::count_if(
        changes.begin(), changes.end(), [kind](const PropChange& c) { return c.kind == kind; }));
}

bool LayoutChanges::Same() const { return Count(Kind::Unchanged) == changes.size(); }

LayoutChanges Compare(const std::vector<Prop>& before, const std::vector<Prop>& after,
                      float tolerance) {
    std::vector<int> partner(before.size(), -1);
    std::vector<bool> taken(after.size(), false);
    // Every pair of one model, nearest first; ties in file order, so that the result is one.
    std::vector<std::tuple<float, size_t, size_t>> pairs;
    for (size_t a = 0; a < before.size(); ++a) {
        for (size_t b = 0; b < after.size(); ++b) {
            if (Model(before[a]) == Model(after[b])) {
                pairs.emplace_back(Distance(before[a], after[b]), a, b);
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    // First the props that stayed where they were, then the rest of each model as moved.
    for (bool near : {true, false}) {
        for (const auto& [distance, a, b] : pairs) {
            if (partner[a] >= 0 || taken[b] || (near && distance > tolerance)) continue;
            partner[a] = static_cast<int>(b);
            taken[b] = true;
        }
    }
    LayoutChanges result;
    for (size_t a = 0; a < before.size(); ++a) {
        if (partner[a] < 0) {
            result.changes.push_back({Kind::Removed, &before[a], nullptr});
        } else {
            const Prop& found = after[static_cast<size_t>(partner[a])];
            result.changes.push_back({KindOf(before[a], found, tolerance), &before[a], &found});
        }
    }
    for (size_t b = 0; b < after.size(); ++b) {
        if (!taken[b]) result.changes.push_back({Kind::Added, nullptr, &after[b]});
    }
    return result;
}

std::string Summary(const LayoutChanges& changes) {
    const std::pair<Kind, const char*> kinds[] = {{Kind::Added, "added"},
                                                  {Kind::Removed, "removed"},
                                                  {Kind::Moved, "moved"},
                                                  {Kind::Turned, "turned"},
                                                  {Kind::Rehoused, "in another room"}};
    std::string text;
    for (const auto& [kind, word] : kinds) {
        if (size_t count = changes.Count(kind)) {
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + word;
        }
    }
    return text.empty() ? "the same props" : text;
}

std::string Describe(const PropChange& change) {
    const Prop& prop = change.before ? *change.before : *change.after;
    std::string model = "model " + std::to_string(Model(prop));
    auto record = [](const Prop& p) { return std::to_string(p.record); };
    switch (change.kind) {
        case Kind::Added:
            return "added     " + model + " at " + Position(prop) + " (record " +
                   record(*change.after) + ")";
        case Kind::Removed:
            return "removed   " + model + " at " + Position(prop) + " (record " +
                   record(*change.before) + ")";
        default: break;
    }
    std::string records =
        " (record " + record(*change.before) + ", then " + record(*change.after) + ")";
    const editor::Placement& room = change.before->placement.placement;
    const editor::Placement& newRoom = change.after->placement.placement;
    std::string rooms = room.roomKey == newRoom.roomKey ? ""
                                                        : ", room " + RoomText(room.roomKey) +
                                                              " to " + RoomText(newRoom.roomKey);
    switch (change.kind) {
        case Kind::Moved:
            return "moved     " + model + " from " + Position(*change.before) + " to " +
                   Position(*change.after) + rooms + records;
        case Kind::Turned: return "turned    " + model + " at " + Position(prop) + rooms + records;
        case Kind::Rehoused:
            return "room      " + model + " at " + Position(prop) + rooms + records;
        default: return "unchanged " + model + " at " + Position(prop) + records;
    }
}

}  // namespace layout
