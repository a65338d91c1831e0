#pragma once
// `map`: a top-down picture of a layout as PNG bytes, z up and north (+y) at the top: each prop
// LOAD builds as a square in its model's colour with a line towards where it faces, a scale bar
// and a legend. Only a build with SDL draws (Linux); the other one says so.
#include <cstdint>
#include <string>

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
inline constexpr int kPropPixels = 10;     // side of a prop's square
inline constexpr int kHeadingPixels = 16;  // length of its heading line, from its centre

struct MapFrame {
    int left = 16, top = 48, size = 704;  // the square that shows the ground
    double centreX = 0.0, centreY = 0.0;  // the world point at its middle
    double pixelsPerUnit = 1.0;

    double PixelX(double x) const { return left + size / 2.0 + (x - centreX) * pixelsPerUnit; }
    double PixelY(double y) const { return top + size / 2.0 - (y - centreY) * pixelsPerUnit; }
};

// The ground around the props, with a margin; a small square around the origin when there are
// none.
MapFrame FrameOf(const Records& props);

using looks::Rgb;
// The colour of a catalogue index, the one the sandbox's window gives it too.
Rgb ModelColour(int model);
inline constexpr Rgb kGroundColour{34, 46, 38};

}  // namespace layout
