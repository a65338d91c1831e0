#include "tools/layout/Map.h"

#include <algorithm>

namespace layout {

namespace {

// Props right at the edge would be cut; a single prop still shows some ground.
constexpr double kMargin = 1.2;
constexpr double kLeastSpan = 20.0;

}  // namespace

MapFrame FrameOf(const SaveReport& report) {
    MapFrame frame;
    bool any = false;
    double low[2] = {}, high[2] = {};
    for (const editor::save::JudgedRecord& entry : report.judged) {
        if (entry.verdict != editor::save::Verdict::Taken) continue;
        for (int axis = 0; axis < 2; ++axis) {
            double value = entry.record.transform.position[axis];
            low[axis] = any ? std::min(low[axis], value) : value;
            high[axis] = any ? std::max(high[axis], value) : value;
        }
        any = true;
    }
    frame.centreX = (low[0] + high[0]) / 2;
    frame.centreY = (low[1] + high[1]) / 2;
    double span =
        std::max({(high[0] - low[0]) * kMargin, (high[1] - low[1]) * kMargin, kLeastSpan});
    frame.pixelsPerUnit = frame.size / span;
    return frame;
}

Rgb ModelColour(int model) { return looks::LookOfIndex(model).colour; }

}  // namespace layout
