// The Windows build has no SDL: `map` says where to find it.
#include "tools/layout/Map.h"

namespace layout {

const char* const kNoMapReason = "drawing a map is in the Linux build of this tool only";

bool DrawMapPng(const std::string&, const MapContent&, std::string&, std::string& problem) {
    problem = kNoMapReason;
    return false;
}

}  // namespace layout
