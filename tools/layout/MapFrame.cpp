#include "tools/layout/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace layout {

namespace {

// Props right at the edge would be cut; a single prop still shows some ground.
constexpr double kMargin = 1.2;
constexpr double kLeastSpan = 20.0;
constexpr double kLinesAcross = 5.0;
// Beyond this a coordinate is written with an exponent.
constexpr double kPlainBelow = 1e7;
// A float tells no more digits apart.
constexpr int kMostDigits = 9;

// A grid line's coordinate in as many digits as tell it from its neighbours.
std::string CoordinateText(double value, double step) {
    int stepPower = static_cast<int>(std::floor(std::log10(step)));
    char text[48];
    if (std::fabs(value) < kPlainBelow) {
        std::snprintf(text, sizeof text, "%.*f", std::max(0, -stepPower), value);
    } else {
        int digits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) - stepPower + 1;
        std::snprintf(text, sizeof text, "%.*e", std::clamp(digits, 1, kMostDigits) - 1, value);
    }
    std::string label = text;
    // A line at zero is no negative one, however the sum that found it rounded.
    if (label.find_first_not_of("-0.") == std::string::npos) label = label.substr(label[0] == '-');
    return label;
}

}  // namespace

std::array<looks::Point, 4> MapFootprint(const editor::PlacementRecord& prop) {
    const float* p = prop.transform.position;
    return looks::Footprint(looks::LookOfIndex(prop.placement.modelIndex), {p[0], p[1], p[2]},
                            prop.transform.rotation);
}

MapFrame FrameOf(const Records& props) {
    MapFrame frame;
    // In double: the sum and the span of two large floats may be beyond any float.
    double low[2] = {}, high[2] = {};
    bool any = false;
    for (const editor::PlacementRecord& prop : props) {
        for (const looks::Point& corner : MapFootprint(prop)) {
            const double at[2] = {corner.x, corner.y};
            for (int axis = 0; axis < 2; ++axis) {
                low[axis] = any ? std::min(low[axis], at[axis]) : at[axis];
                high[axis] = any ? std::max(high[axis], at[axis]) : at[axis];
            }
            any = true;
        }
    }
    frame.centreX = (low[0] + high[0]) / 2;
    frame.centreY = (low[1] + high[1]) / 2;
    double span =
        std::max({(high[0] - low[0]) * kMargin, (high[1] - low[1]) * kMargin, kLeastSpan});
    frame.pixelsPerUnit = frame.size / span;
    return frame;
}

double GridStep(const MapFrame& frame) {
    double most = frame.size / frame.pixelsPerUnit / kLinesAcross;
    double power = std::pow(10.0, std::floor(std::log10(most)));
    for (double factor : {5.0, 2.0}) {
        if (factor * power <= most) return factor * power;
    }
    return power;
}

std::vector<GridLine> GridLines(const MapFrame& frame, int axis) {
    double step = GridStep(frame);
    double centre = axis == 0 ? frame.centreX : frame.centreY;
    double half = frame.size / 2.0 / frame.pixelsPerUnit;
    // Lines counted, not stepped along: far from the origin `x += step` no longer moves x.
    double first = std::ceil((centre - half) / step);
    long count = static_cast<long>(std::floor((centre + half) / step) - first);
    std::vector<GridLine> lines;
    for (long i = 0; i <= count; ++i) {
        double world = (first + static_cast<double>(i)) * step;
        lines.push_back(
            {axis == 0 ? frame.PixelX(world) : frame.PixelY(world), CoordinateText(world, step)});
    }
    return lines;
}

Rgb ModelColour(int model) { return looks::LookOfIndex(model).colour; }

}  // namespace layout
