#pragma once
// Random plays, played here as they are made (InProcessPlay), and written as play scripts that
// the sandbox of either build plays the same way.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sandbox/PlayScript.h"

namespace playgen {

struct MadePlay {
    std::vector<sandbox::Action> steps;
    int frames = 0;
    bool filledTable = false;  // the object table held 100 rows at some point
    std::string failure;       // a step that could not finish: the play ends with it
};

struct RandomPlayOptions {
    int steps = 400;    // random steps at least, before and after the table is filled
    int frames = 3000;  // at most, for the random steps before the table is filled
};

// The play of the seed's bytes, the editor switched on first; a play that has not filled the object
// table by the end of its random steps then brings the editor back (the game unranked, the thread
// running, the editor on, the right button up) and clicks SPAWN until the table is full, and goes
// on at random for a quarter of its steps. `folder` holds the play's save file while it is made.
MadePlay MakeRandomPlay(uint64_t seed, const RandomPlayOptions& options,
                        const std::filesystem::path& folder);

// The play a fuzz input of fuzz_editor_play decodes to, with its frame limit.
MadePlay DecodeInput(const std::vector<uint8_t>& input, int frameBudget,
                     const std::filesystem::path& folder);

// The steps as a play script, one a line, after the comment lines of `header`.
std::string WriteScript(const std::vector<std::string>& header,
                        const std::vector<sandbox::Action>& steps);

// The frames a fuzz input may run at most: fuzz_editor_play and `playgen --input` agree.
inline constexpr int kFuzzFrameBudget = 1500;

}  // namespace playgen
