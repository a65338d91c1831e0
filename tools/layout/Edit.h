#pragma once
// Whole-layout edits, in single precision as the editor computes: every whole record is edited,
// unusable ones too (a value that is not finite stays so).
#include <vector>

#include "editor/ObjectTable.h"
#include "editor/SaveFormat.h"

namespace layout {

using Records = std::vector<editor::PlacementRecord>;

// Adds (dx, dy, dz) to every position.
void Shift(Records& records, float dx, float dy, float dz);

// Turns every position by `radians` about the vertical line through (aboutX, aboutY), counter-
// clockwise seen from above (z up), and composes every rotation with the same turn, applied
// after the prop's own: q' = qZ(radians) * q.
void Turn(Records& records, float radians, float aboutX, float aboutY);

// The middle of the box around the positions (x and y) of the records LOAD takes, from LOAD's
// verdicts on them; (0, 0) when it takes none.
void LayoutCentre(const std::vector<editor::save::JudgedRecord>& judged, float& x, float& y);

}  // namespace layout
