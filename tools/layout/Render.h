#pragma once
// `render`: the layout in 3D as PNG bytes, drawn by the sandbox's window renderer: the props LOAD
// builds, seen by the editor's camera as `sandbox --view` leaves it over the layout, or from a
// point of one's choosing. Only a build with SDL draws (Linux); the other one says so.
#include <optional>
#include <string>

#include "tools/layout/Input.h"

namespace layout {

// Why this build cannot draw; null where it can.
extern const char* const kNoRenderReason;

struct Viewpoint {
    double x, y, z;
};

// `taken`: the props LOAD builds, in file order. `from` and `at` both or neither. False with
// `problem` set when the picture cannot be made.
bool RenderPng(const std::string& title, const Records& taken, const std::optional<Viewpoint>& from,
               const std::optional<Viewpoint>& at, std::string& png, std::string& problem);

}  // namespace layout
