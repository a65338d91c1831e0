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
    TakenBox box = TakenBoxOf(report.judged);
    // In double: the sum and the span of two large floats may be beyond any float.
    double low[2] = {box.low[0], box.low[1]}, high[2] = {box.high[0], box.high[1]};
    frame.centreX = (low[0] + high[0]) / 2;
    frame.centreY = (low[1] + high[1]) / 2;
    double span =
        std::max({(high[0] - low[0]) * kMargin, (high[1] - low[1]) * kMargin, kLeastSpan});
    frame.pixelsPerUnit = frame.size / span;
    return frame;
}

Rgb ModelColour(int model) { return looks::LookOfIndex(model).colour; }

}  // namespace layout
