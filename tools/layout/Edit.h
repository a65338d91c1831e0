#pragma once
// Whole-layout edits, record by record, in single precision as the editor computes: every whole
// record is edited, unusable ones too (a value that is not finite stays so).
#include "editor/ObjectTable.h"
#include "tools/layout/Input.h"
#include "tools/layout/Rotation.h"

namespace layout {

// A turn, then a shift; either may be left out.
class LayoutMove {
public:
    // Turns every position by `radians` about the vertical line through (aboutX, aboutY),
    // counter-clockwise seen from above (z up), and composes every rotation with the same turn,
    // applied after the prop's own: q' = qZ(radians) * q.
    void TurnBy(float radians, float aboutX, float aboutY);
    // Adds (dx, dy, dz) to every position, after the turn.
    void ShiftBy(float dx, float dy, float dz);

    void Apply(editor::PlacementRecord& record) const;

private:
    bool turns_ = false;
    float cosine_ = 1.0f, sine_ = 0.0f, about_[2] = {};
    Quaternion turn_ = {0.0f, 0.0f, 0.0f, 1.0f};
    bool shifts_ = false;  // adding zeros would still turn -0.0 into 0
    float shift_[3] = {};
};

// A turn given in degrees as the edit takes it: in radians, rounded once to single precision.
float TurnRadians(double degrees);

// The middle of the box around the positions (x and y) of these records; (0, 0) for none.
void LayoutCentre(const Records& records, float& x, float& y);

}  // namespace layout
