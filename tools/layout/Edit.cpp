#include "tools/layout/Edit.h"

#include <algorithm>

#include "editor/FloatMath.h"
#include "editor/SaveFormat.h"
#include "tools/layout/Rotation.h"

namespace layout {

void Shift(Records& records, float dx, float dy, float dz) {
    for (editor::PlacementRecord& record : records) {
        float* position = record.transform.position;
        position[0] += dx;
        position[1] += dy;
        position[2] += dz;
    }
}

void Turn(Records& records, float radians, float aboutX, float aboutY) {
    float cosine = editor::CosF(radians), sine = editor::SinF(radians);
    Quaternion turn;
    TurnAboutVertical(radians, turn);
    for (editor::PlacementRecord& record : records) {
        float* position = record.transform.position;
        float dx = position[0] - aboutX, dy = position[1] - aboutY;
        position[0] = aboutX + (dx * cosine - dy * sine);
        position[1] = aboutY + (dx * sine + dy * cosine);
        Compose(turn, record.transform.rotation, record.transform.rotation);
    }
}

void LayoutCentre(const Records& records, float& x, float& y) {
    bool any = false;
    float low[2] = {}, high[2] = {};
    int taken = 0;
    for (const editor::PlacementRecord& record : records) {
        if (editor::save::Judge(record, taken) != editor::save::Verdict::Taken) continue;
        ++taken;
        for (int axis = 0; axis < 2; ++axis) {
            float value = record.transform.position[axis];
            low[axis] = any ? std::min(low[axis], value) : value;
            high[axis] = any ? std::max(high[axis], value) : value;
        }
        any = true;
    }
    // Halves first, so that the sum of two large values cannot overflow.
    x = low[0] * 0.5f + high[0] * 0.5f;
    y = low[1] * 0.5f + high[1] * 0.5f;
}

}  // namespace layout
