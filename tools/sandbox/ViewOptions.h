#pragma once
// The part of the sandbox's command line that shows what the player sees: the window
// (--window, --record), the pictures (--shot, --frames, --every, --pick) and a save file flown
// over in 3D (--view). The native build draws
// them with SDL (window/ViewOptions.cpp); the win32 build has no SDL and refuses them
// (NoViewOptions.cpp). Everything else of the command is one in both builds.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/sandbox/Sandbox.h"

namespace sandbox {

class ViewOptions {
public:
    // Adds the options to the command line.
    explicit ViewOptions(CLI::App& app);
    ~ViewOptions();
    ViewOptions(const ViewOptions&) = delete;
    ViewOptions& operator=(const ViewOptions&) = delete;

    // Whether a window or a view was asked for: then a script may be left out.
    bool needsNoScript() const;
    // After the command line is read, before the play: gives the run its session and per-frame
    // observers. An exit status, with the reason on `err`, when the command cannot run here.
    std::optional<int> Prepare(SandboxOptions& options, std::ostream& err);
    // After the play: says on `err` what went wrong, if anything; true when something did.
    bool Failed(std::ostream& err) const;
    // The pictures written, a line each for the list of the run's outputs.
    void DescribeFiles(const std::function<std::string(const std::filesystem::path&)>& shown,
                       std::ostream& out) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace sandbox
