#pragma once
// `render`: the layout in 3D as PNG bytes, drawn by the sandbox's window renderer: the props LOAD
// builds, seen by the editor's camera as `sandbox --view` leaves it over the layout, or from a
// point of one's choosing. Only a build with SDL draws (Linux); the other one says so.
#include <optional>
#include <string>

#include "tools/layout/Report.h"

namespace layout {

// Why this build cannot draw; null where it can.
extern const char* const kNoRenderReason;

struct Viewpoint {
    double x, y, z;
};

// `from` and `at` both or neither. False with `problem` set when the picture cannot be made.
bool RenderPng(const std::string& title, const SaveReport& report,
               const std::optional<Viewpoint>& from, const std::optional<Viewpoint>& at, Bytes& png,
               std::string& problem);

}  // namespace layout
