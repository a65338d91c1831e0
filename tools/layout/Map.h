#pragma once
// `map`: a top-down picture of a layout as PNG bytes, z up and north (+y) at the top. Each prop
// LOAD builds is drawn as the sandbox window's map draws it: its model's footprint, turned as the
// prop is, in the model's colour (tools/ModelLooks.h); a line shows where it faces. A grid with
// the coordinates of its lines, a scale bar and a legend go with it. Only a build with SDL draws
// (Linux); the other one says so.
#include <string>
#include <vector>

#include "tools/ModelLooks.h"
#include "tools/layout/Input.h"

namespace layout {

// Why this build cannot draw; null where it can.
extern const char* const kNoMapReason;

// What the map shows: the props LOAD builds, and how many entries of the file it does not.
struct MapContent {
    Records props;
    uint64_t notDrawn = 0;
};

// False with `problem` set when the picture cannot be made.
bool DrawMapPng(const std::string& title, const MapContent& content, std::string& png,
                std::string& problem);

// Where things lie in the picture, in pixels from its top-left corner.
inline constexpr int kMapWidth = 1024;
inline constexpr int kMapHeight = 768;
inline constexpr int kHeadingPixels = 16;   // length of a prop's heading line, from its centre
inline constexpr int kLeastPropPixels = 3;  // the least a prop shows as, however small its model

struct MapFrame {
    int left = 80, top = 48, size = 656;  // the square that shows the ground
    double centreX = 0.0, centreY = 0.0;  // the world point at its middle
    double pixelsPerUnit = 1.0;

    double PixelX(double x) const { return left + size / 2.0 + (x - centreX) * pixelsPerUnit; }
    double PixelY(double y) const { return top + size / 2.0 - (y - centreY) * pixelsPerUnit; }
};

// The ground around the footprints of the props, with a margin; a small square around the
// origin when there are none.
MapFrame FrameOf(const Records& props);

// A prop's footprint on the ground, turned by the rotation its quaternion stands for (one of any
// length is taken as a unit one; one of length zero, or no finite number, for none).
std::array<looks::Point, 4> MapFootprint(const editor::PlacementRecord& prop);

// The grid: its step in world units (1, 2 or 5 times a power of ten, about five lines across),
// and its lines across one axis (0: the upright lines of x, 1: the level lines of y), each where
// it lies in the picture and labelled with its coordinate.
struct GridLine {
    double pixel;
    std::string label;
};
double GridStep(const MapFrame& frame);
std::vector<GridLine> GridLines(const MapFrame& frame, int axis);

using looks::Rgb;
// The colour of a catalogue index, the one the sandbox's window gives it too.
Rgb ModelColour(int model);
inline constexpr Rgb kGroundColour{34, 46, 38};

}  // namespace layout
