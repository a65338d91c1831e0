#pragma once
// What changed between two layouts, prop by prop: the props are what LOAD builds of each save,
// matched by model and position. A prop of the same model within the tolerance of one of the
// other layout is the same prop (perhaps turned or in another room); the props of a model left
// over on both sides are paired nearest first as moved; the rest were added or removed. A prop
// found again may have moved, turned and changed rooms at once, and each is said. No file is
// read here: the props come in whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/ObjectTable.h"

namespace layout {

// How far apart, in world units, two positions may be and still be one prop's.
inline constexpr float kDefaultTolerance = 0.01f;

// A prop LOAD builds of a save, with its record's index.
struct Prop {
    uint64_t record;
    editor::PlacementRecord placement;
};

struct PropChange {
    enum class Kind { Found, Added, Removed };
    Kind kind;
    const Prop* before = nullptr;  // null when added
    const Prop* after = nullptr;   // null when removed
    // What became of a prop found in both layouts; none of them when it is unchanged.
    bool moved = false, turned = false, rehoused = false;

    bool Unchanged() const { return kind == Kind::Found && !moved && !turned && !rehoused; }
    // "added", "removed", "moved", "moved and turned", "turned and in another room", ...;
    // "unchanged".
    std::string What() const;
};

struct LayoutChanges {
    std::vector<PropChange> changes;  // the props of `before` in order, then the added ones
    size_t Unchanged() const;
    bool Same() const;  // every prop unchanged, none added or removed
};

// How `after` differs from `before`. Both must outlive the result.
LayoutChanges Compare(const std::vector<Prop>& before, const std::vector<Prop>& after,
                      float tolerance = kDefaultTolerance);

// "2 added, 1 removed, 3 moved, 1 moved and turned" (each kind of change that happened, in a
// fixed order); "the same props" when none.
std::string Summary(const LayoutChanges& changes);

// One line a change: "moved     model 5 from (1, 2, 3) to (4, 5, 6) (record 3, then 4)",
// "moved     model 5 from (1, 2, 3) to (4, 5, 6), turned, room 7 to 8 (record 3, then 4)".
std::string Describe(const PropChange& change);

}  // namespace layout
