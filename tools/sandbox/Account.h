#pragma once
// A short readable account of a play, derived from the natives the plug-in called, the play's
// record (the save file as it changed, the plug-in's log, the clicks, the script's steps on the
// host) and the world at the end. It tells what happened and, where a step of the player's came
// to nothing, what did not and why.
#include <string>
#include <vector>

#include "host/NativeRegistry.h"
#include "host/World.h"
#include "tools/sandbox/PlayRecord.h"

namespace sandbox {

std::vector<std::string> BuildAccount(const std::vector<host::NativeCallRecord>& calls,
                                      const PlayRecord& record, const host::World& world);

}  // namespace sandbox
