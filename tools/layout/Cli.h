#pragma once
// The `layout` program: show, check, to-json, from-json, merge, move, map and render; history,
// restore and diff.
#include <ostream>

namespace layout {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kSomeNotTaken = 1;    // check: LOAD would leave records of the file
inline constexpr int kNotInThisBuild = 1;  // map or render, where the build cannot draw
inline constexpr int kNotWritten = 1;      // an output could not be written whole
inline constexpr int kDiffers = 1;         // diff: the two saves' props differ
inline constexpr int kFailed = 2;          // unreadable or refused input or output: nothing written

int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace layout
