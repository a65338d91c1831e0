#pragma once
// Natives that cost the host nothing: each only writes its call's result and out-values, so the
// editor takes the same path through its tick as with the real world (the game is not ranked,
// the cursor's texture is loaded, a prop it placed exists, the mouse is where the host's input
// has it), while the time of the tick is the plug-in's and its lookups' alone.
#include "host/NativeRegistry.h"

namespace bench {

// Serves every native the host has by its stand-in (most of them do nothing at all).
void ServeStandIns(host::NativeRegistry& natives);

}  // namespace bench
