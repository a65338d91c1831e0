/*
 * Moves and turns the records of a layout, and finds the centre of their positions. TurnBy and
 * ShiftBy only store what is to be done, and Apply then carries it out on one record at a time, so
 * a single LayoutMove serves a whole layout. Apply turns before it shifts, whichever was set
 * first, and a second call of either setter replaces the first.
 */
#include "tools/layout/Edit.h"

#include <algorithm>
#include <numbers>

#include "editor/FloatMath.h"

namespace layout {

void LayoutMove::TurnBy(float radians, float aboutX, float aboutY) {
    turns_ = true;
    cosine_ = editor::CosF(radians);
    sine_ = editor::SinF(radians);
    about_[0] = aboutX;
    about_[1] = aboutY;
    TurnAboutVertical(radians, turn_);
}

void LayoutMove::ShiftBy(float dx, float dy, float dz) {
    shifts_ = true;
    shift_[0] = dx;
    shift_[1] = dy;
    shift_[2] = dz;
}

void LayoutMove::Apply(editor::PlacementRecord& record) const {
    float* position = record.transform.position;
    if (turns_) {
        // Both offsets are taken before either coordinate is written, because each result needs
        // the old x and y. A quarter turn about (1, 1) takes (3, 1), with offsets 2 and 0, to (1,
        // 3); z stays as it is.
        float dx = position[0] - about_[0], dy = position[1] - about_[1];
        position[0] = about_[0] + (dx * cosine_ - dy * sine_);
        position[1] = about_[1] + (dx * sine_ + dy * cosine_);
        Compose(turn_, record.transform.rotation, record.transform.rotation);
    }
    if (shifts_) {
        for (int axis = 0; axis < 3; ++axis) position[axis] += shift_[axis];
    }
}

float TurnRadians(double degrees) {
    return static_cast<float>(degrees * (std::numbers::pi / 180.0));
}

// The centre is that of the box, not the average: x values of 0, 1 and 8 give 4, not 3. The first
// record sets both bounds, so the origin is not drawn into the box.
void LayoutCentre(const Records& records, float& x, float& y) {
    float low[2] = {}, high[2] = {};
    for (size_t index = 0; index < records.size(); ++index) {
        for (int axis = 0; axis < 2; ++axis) {
            float value = records[index].transform.position[axis];
            low[axis] = index == 0 ? value : std::min(low[axis], value);
            high[axis] = index == 0 ? value : std::max(high[axis], value);
        }
    }
    // Halves first, so that the sum of two large values cannot overflow.
    x = low[0] * 0.5f + high[0] * 0.5f;
    y = low[1] * 0.5f + high[1] * 0.5f;
}

}  // namespace layout
