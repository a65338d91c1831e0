#pragma once
// A sandbox run of a script a test writes: the script into `folder` as "test.play", the
// outputs into `out`, the build's plug-in.
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/sandbox/Sandbox.h"

inline sandbox::SandboxOptions PlayOptions(const std::filesystem::path& folder,
                                           const std::string& script,
                                           const std::filesystem::path& out) {
    std::filesystem::path file = folder / "test.play";
    std::ofstream(file) << script;
    sandbox::SandboxOptions options;
    options.script = file;
    options.outDir = out;
    options.plugin = TESSAL_PLUGIN_FILE;
    return options;
}
