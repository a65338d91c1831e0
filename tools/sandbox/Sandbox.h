#pragma once
// One sandbox run: the plug-in loaded into a simulated host, a play script played, the plug-in
// unloaded, and the log, the save file, the trace and the account left in an output folder.
// The same engine in both builds; PluginHost.h is where they differ.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/SimHost.h"
#include "tools/sandbox/Account.h"
#include "tools/sandbox/Outputs.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/PlayRecord.h"

namespace sandbox {

// Watches a play frame by frame, the script's and the session's frames alike: the pictures of a
// run hang here.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // After each host frame, its draw list complete.
    virtual void AfterFrame(const host::SimHost& host) = 0;
    // Once after the play (the script, then the session; also when a step failed), before the
    // plug-in is unloaded.
    virtual void AfterPlay(const host::SimHost&) {}
};

struct SandboxOptions {
    std::filesystem::path script;  // empty: no script, only the session plays
    std::filesystem::path outDir;
    std::filesystem::path plugin;
    std::vector<std::string> lack;                  // natives the host has no handler for
    std::optional<std::filesystem::path> seedSave;  // becomes "ObjectSave.bin" before the play
    std::string seedOption = "--seed-save";         // the option that named it
    bool echoDebugOutput = false;                   // the plug-in's debugger lines to stderr
    // Runs after the script has played to its end, before the plug-in is unloaded, on the same
    // host: an interactive session. It runs its frames through `player.afterFrame` after each
    // host frame, so its changes of the save file are noticed, and its frames observed, as a
    // script's are.
    std::function<void(host::SimHost& host, Player& player)> session;
    std::vector<FrameObserver*> observers;  // not owned; called in order
    // The files the run writes outside its output folder, by the option that names each
    // ("--shot"): none of them may be one of the run's inputs or of its other outputs.
    struct NamedFile {
        std::string option;
        std::filesystem::path path;
    };
    std::vector<NamedFile> alsoWrites;
};

struct SandboxRun {
    // What kept the script from playing to its end; empty when it did.
    std::vector<std::string> errors;
    // Expectations of the script that did not hold ("demo.play:12: expect props 3: ...").
    std::vector<std::string> unmet;
    bool played = false;  // the plug-in was loaded and the script started
    std::vector<std::string> account;
    std::filesystem::path log, saveFile, trace, accountFile;
    SaveFileContent::Kind saveFileKind = SaveFileContent::Kind::None;  // at the end
    std::string saveFileWhat;                                          // Other, Unreadable
    uint64_t saveFileBytes = 0;
    std::vector<SaveFileChange> saves;  // every change of the save file during the play
    size_t calls = 0;
};

// The output folder's earlier log, save file, trace and account are replaced, so a script
// plays the same way every time. Nothing is written when an output would be one of the run's
// inputs (the script, the plug-in, the seed) or another of its outputs.
SandboxRun RunSandbox(const SandboxOptions& options);

// What the run left in its output folder, a line a file, paths as `shown` gives them.
std::vector<std::string> DescribeOutputs(
    const SandboxRun& run, const std::function<std::string(const std::filesystem::path&)>& shown);

}  // namespace sandbox
