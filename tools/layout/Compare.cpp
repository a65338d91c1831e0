/*
 * Pairs the props of two layouts and puts the differences into words. Compare lists the pairs that
 * share a model, matches them greedily from the nearest, and turns each match or leftover into a
 * PropChange; Summary counts these by their wording and Describe writes one line for each. The
 * changes point into the two vectors given to Compare and hold no copies, so those vectors must
 * stay alive and unaltered while a result is in use.
 */
#include "tools/layout/Compare.h"

#include <algorithm>
#include <cmath>
#include <tuple>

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

// Takes the largest component difference from q and from -q, and keeps the smaller of the two. For
// (0, 0, 0, 1) and (0, 0, 0, -1) these are 2 and 0, so the rotations count as one.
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
PropChange Found(const Prop& before, const Prop& after, float tolerance) {
    PropChange change{Kind::Found, &before, &after};
    // The bound is the same as in Compare's first pass: a distance equal to the tolerance is not a
    // move. Pairs made in that pass are therefore not marked as moved, and those made in the
    // second are.
    change.moved = Distance(before, after) > tolerance;
    change.turned = !SameRotation(before, after);
    change.rehoused = before.placement.placement.roomKey != after.placement.placement.roomKey;
    return change;
}

std::string Position(const Prop& prop) {
    const float* p = prop.placement.transform.position;
    return "(" + FloatText(p[0]) + ", " + FloatText(p[1]) + ", " + FloatText(p[2]) + ")";
}

}  // namespace

// Summary compares these texts to sort changes into kinds, so they serve as keys as well as
// wording. All three flags give "moved, turned and in another room".
std::string PropChange::What() const {
    if (kind == Kind::Added) return "added";
    if (kind == Kind::Removed) return "removed";
    std::vector<const char*> parts;
    if (moved) parts.push_back("moved");
    if (turned) parts.push_back("turned");
    if (rehoused) parts.push_back("in another room");
    if (parts.empty()) return "unchanged";
    std::string text = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        text += (i + 1 == parts.size() ? " and " : ", ") + std::string(parts[i]);
    }
    return text;
}

size_t LayoutChanges::Unchanged() const {
    return static_cast<size_t>(std::count_if(changes.begin(), changes.end(),
                                             [](const PropChange& c) { return c.Unchanged(); }));
}

// Added and removed props are in the list but do not count as unchanged, so a single one makes
// this false. Two empty layouts are the same.
bool LayoutChanges::Same() const { return Unchanged() == changes.size(); }

LayoutChanges Compare(const std::vector<Prop>& before, const std::vector<Prop>& after,
                      float tolerance) {
    // Holds the index in `after` of each prop's match, or -1 while it has none; `taken` marks the
    // other side, so that no prop is matched twice.
    std::vector<int> partner(before.size(), -1);
    std::vector<bool> taken(after.size(), false);
    // Every pair of one model, nearest first; ties in file order, so that the result is one.
    std::vector<std::tuple<float, size_t, size_t>> pairs;
    // The list grows with the product of the counts on both sides: 3 props of a model before and 4
    // after make 12 pairs.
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
            // Say one model stands at x = 0 and 5 before, and at 5 and 6 after. The first pass
            // joins 5 to 5 at distance 0. The second skips the pairs at distance 1 and 5, as one
            // side of each is used, and joins 0 to 6 as moved.
            if (partner[a] >= 0 || taken[b] || (near && distance > tolerance)) continue;
            partner[a] = static_cast<int>(b);
            taken[b] = true;
        }
    }
    LayoutChanges result;
    for (size_t a = 0; a < before.size(); ++a) {
        // The second pass goes on until one side of a model runs out, so a model can have removed
        // props or added ones, but not both.
        if (partner[a] < 0) {
            result.changes.push_back({Kind::Removed, &before[a], nullptr});
        } else {
            const Prop& found = after[static_cast<size_t>(partner[a])];
            result.changes.push_back(Found(before[a], found, tolerance));
        }
    }
    for (size_t b = 0; b < after.size(); ++b) {
        if (!taken[b]) result.changes.push_back({Kind::Added, nullptr, &after[b]});
    }
    return result;
}

std::string Summary(const LayoutChanges& changes) {
    // Every kind a change can be, in the order they are told: added, removed, then the props
    // found again by what became of them, one thing before two before three.
    std::vector<std::string> kinds = {"added", "removed"};
    // Bit 1 is moved, 2 turned and 4 in another room, so 3 is "moved and turned" and 7 is all
    // three. Zero is left out: unchanged props match no kind and are not counted, which is how a
    // layout without changes ends up as "the same props".
    for (int bits : {1, 2, 4, 3, 5, 6, 7}) {
        PropChange found{Kind::Found};
        found.moved = bits & 1;
        found.turned = bits & 2;
        found.rehoused = bits & 4;
        kinds.push_back(found.What());
    }
    std::string text;
    for (const std::string& kind : kinds) {
        size_t count = static_cast<size_t>(
            std::count_if(changes.changes.begin(), changes.changes.end(),
                          [&](const PropChange& change) { return change.What() == kind; }));
        if (count > 0) text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    }
    return text.empty() ? "the same props" : text;
}

std::string Describe(const PropChange& change) {
    // An added prop has no `before`. For the others this is the old prop, so the first position
    // printed is where it used to be.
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
        // Past the switch both pointers are set, which the lines below rely on. The leading words
        // are padded to ten characters, as in the cases above, to keep the models in one column.
        case Kind::Found: break;
    }
    // The first word is the first thing that happened to it; the rest follows.
    std::string line = change.moved ? "moved     " + model + " from " + Position(prop) + " to " +
                                          Position(*change.after)
                       : change.turned   ? "turned    " + model + " at " + Position(prop)
                       : change.rehoused ? "room      " + model + " at " + Position(prop)
                                         : "unchanged " + model + " at " + Position(prop);
    // Without a move, "turned" is already the leading word and is not said again. The rooms are
    // always added, since the leading word "room" does not name them: "room      model 5 at (1, 2,
    // 3), room 7 to 8 (record 3, then 4)".
    if (change.moved && change.turned) line += ", turned";
    if (change.rehoused) {
        line += ", room " + RoomText(change.before->placement.placement.roomKey) + " to " +
                RoomText(change.after->placement.placement.roomKey);
    }
    return line + " (record " + record(*change.before) + ", then " + record(*change.after) + ")";
}

}  // namespace layout
