#pragma once
// What loading and unloading the plug-in over and over in one process costs.
#include <filesystem>

#include "tools/testhost/KorvathHost.h"

namespace testhost {

// Loads and unloads `library` `count` times, each time once its watcher has polled, and prints
// what the process holds at the start, every 100 cycles and at the end: its handles, its
// working set and its private bytes; then the cost of one cycle and the mean time of an unload.
// Wine counts no handles, so the value a new handle would get stands in for their number. Returns
// 0 when every cycle loaded and unloaded.
int RunCycles(KorvathHost& game, const std::filesystem::path& library, int count);

}  // namespace testhost
