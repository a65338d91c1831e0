#pragma once
// The `layout` program: show, check, to-json, from-json, merge, move, map and render; history,
// restore and diff.
#include <ostream>

#include "tools/layout/Launch.h"

namespace layout {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kSomeNotTaken = 1;    // check: LOAD would leave records of the file
inline constexpr int kNotInThisBuild = 1;  // map or render, where the build cannot draw
inline constexpr int kNotWritten = 1;      // an output could not be written whole
inline constexpr int kDiffers = 1;         // diff: the two saves' props differ
inline constexpr int kFailed = 2;          // unreadable or refused input or output: nothing written

// The program as it was started (ThisLaunch).
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
// The program as if started so: `layout` alone prints a short help; a first word that is no
// command is taken for a save to show when it names a file and stands alone, and otherwise
// refused with the commands nearest to it; in a window of its own it waits for a key at the end.
int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Launch& launch);

}  // namespace layout
