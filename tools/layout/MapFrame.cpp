#include "tools/layout/Map.h"

#include <algorithm>

namespace layout {

namespace {

// Props right at the edge would be cut; a single prop still shows some ground.
constexpr double kMargin = 1.2;
constexpr double kLeastSpan = 20.0;

}  // namespace

MapFrame FrameOf(const Records& props) {
    MapFrame frame;
    // In double: the sum and the span of two large floats may be beyond any float.
    double low[2] = {}, high[2] = {};
    for (size_t index = 0; index < props.size(); ++index) {
        for (int axis = 0; axis < 2; ++axis) {
            double at = props[index].transform.position[axis];
            low[axis] = index == 0 ? at : std::min(low[axis], at);
            high[axis] = index == 0 ? at : std::max(high[axis], at);
        }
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
