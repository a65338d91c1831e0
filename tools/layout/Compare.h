#pragma once
// What changed between two layouts, prop by prop: the props are what LOAD builds of each save
// (editor::save::JudgeFile), matched by model and position. A prop of the same model within the
// tolerance of one of the other layout is the same prop (perhaps turned or in another room);
// the props of a model left over on both sides are paired nearest first as moved; the rest were
// added or removed.
#include <cstddef>
#include <string>
#include <vector>

#include "editor/ObjectTable.h"
#include "tools/layout/Input.h"

namespace layout {

// How far apart, in world units, two positions may be and still be one prop's.
inline constexpr float kDefaultTolerance = 0.01f;

// A prop LOAD builds of a save, with its record's index.
struct Prop {
    uint64_t record;
    editor::PlacementRecord placement;
};
// What LOAD builds of `save`, in file order, read only as far as LOAD reads it; false when the
// save could not be read that far.
bool ReadProps(SaveReader& save, std::vector<Prop>& props);

struct PropChange {
    enum class Kind { Unchanged, Moved, Turned, Rehoused, Added, Removed };
    Kind kind;
    const Prop* before = nullptr;  // null when added
    const Prop* after = nullptr;   // null when removed
};

struct LayoutChanges {
    std::vector<PropChange> changes;  // the props of `before` in order, then the added ones
    size_t Count(PropChange::Kind kind) const;
    bool Same() const;  // every prop unchanged, none added or removed
};

// How `after` differs from `before`. Both must outlive the result.
LayoutChanges Compare(const std::vector<Prop>& before, const std::vector<Prop>& after,
                      float tolerance = kDefaultTolerance);

// "2 added, 1 removed, 3 moved" (only the counts that are not 0); "the same props" when none.
std::string Summary(const LayoutChanges& changes);

// One line a change: "moved    model 5 from (1, 2, 3) to (4, 5, 6) (record 3, then 4)".
std::string Describe(const PropChange& change);

}  // namespace layout
