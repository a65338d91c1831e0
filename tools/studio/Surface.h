#pragma once
// The studio's WebAssembly surface as plain C++ (tools/studio/web/Api.cpp only exports it): the
// page hands requests and gets answers as JSON texts, and bytes through buffers.
//
// State() — what the page shows, one JSON object:
//   name, unchanged (the layout is the file as it was opened), pastLimit (props a save leaves
//   out), check (`layout check` of the opened file), diff (`layout diff` of the save against it),
//   leftOut [{record, reason}] (records of the file that are in no prop), and props [{model,
//   room, position [x, y, z], positionText, anglesText, verdict, taken, colour "#rrggbb",
//   footprint [x0, y0, ... x3, y3], heading [dx, dy] or null}], in the layout's order.
// Edit(request) — one edit of the layout: {"edit": NAME, "props": [indices], ...} with NAME and
//   its numbers: "moveBy" x y z, "moveTo" x y z, "turn" degrees each (bool), "snapPositions"
//   step, "snapAngles" step, "duplicate" x y, "delete", "add" model room x y z (no props).
//   The answer: {done, message, props} (props: what to select after it: the copies, the prop
//   added, or the props edited).
// Outcome texts of Open and TooLarge: {done, message}.
// Limits(): {largestFile (bytes the page reads at most), tableRows (props LOAD builds), models
//   (the catalogue's count)}, the numbers the page's own texts and checks use.
// Reference(props): {x, y, z} texts where MoveTo starts from.
// MapFrame(width, height): {x, y, pixelsPerUnit}, a map that shows every prop.
// MapGrid(x, y, pixelsPerUnit, width, height): {step, x: [{pixel, label}], y: [...]}.
#include <string>

#include "tools/studio/Scene.h"
#include "tools/studio/Studio.h"

namespace studio {

std::string OutcomeJson(const Outcome& outcome);
std::string LimitsJson();
std::string StateJson(const Studio& studio);
std::string Edit(Studio& studio, const std::string& request);
std::string ReferenceJson(const Studio& studio, const std::string& props);
std::string MapFrameJson(const Studio& studio, int width, int height);
std::string MapGridJson(double x, double y, double pixelsPerUnit, int width, int height);

}  // namespace studio
