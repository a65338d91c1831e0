// The Windows build has no SDL: `map` and `render` say where to find them.
#include "tools/layout/Map.h"
#include "tools/layout/Render.h"

namespace layout {

const char* const kNoMapReason = "drawing a map is in the Linux build of this tool only";

bool DrawMapPng(const std::string&, const MapContent&, std::string&, std::string& problem) {
    problem = kNoMapReason;
    return false;
}

const char* const kNoRenderReason = "drawing in 3D is in the Linux build of this tool only";

bool RenderPng(const std::string&, const Records&, const std::optional<Viewpoint>&,
               const std::optional<Viewpoint>&, std::string&, std::string& problem) {
    problem = kNoRenderReason;
    return false;
}

}  // namespace layout
