#include "tools/layout/Edit.h"

#include "editor/FloatMath.h"
#include "tools/layout/Report.h"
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

void LayoutCentre(const std::vector<editor::save::JudgedRecord>& judged, float& x, float& y) {
    TakenBox box = TakenBoxOf(judged);
    // Halves first, so that the sum of two large values cannot overflow.
    x = box.low[0] * 0.5f + box.high[0] * 0.5f;
    y = box.low[1] * 0.5f + box.high[1] * 0.5f;
}

}  // namespace layout
