#pragma once
// Plays a script's steps against the simulated host with the plug-in loaded, frame by frame, on
// the calling thread, which is the host's script thread. The same in both builds: only the
// plug-in host differs.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/sandbox/PlayRecord.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/PluginHost.h"

namespace sandbox {

// Where the play's plug-in writes its log and its editor the save file.
struct PlayFiles {
    std::filesystem::path log;
    std::filesystem::path saveFile;
};

// Why the host has no native of this name to take away ("no native of the host is called
// 'get_mouse_wheel' (names are case-sensitive: GET_MOUSE_WHEEL)"); nothing when it has one.
std::optional<std::string> NoSuchNative(const host::NativeRegistry& natives,
                                        const std::string& name);

class Player {
public:
    Player(PluginHost& plugin, PlayRecord& record, PlayFiles files);

    // Until the freshly loaded plug-in's watcher polls the host state; on failure, why.
    std::optional<std::string> AwaitWatcher();
    // Plays the steps in order and stops at the first one that cannot finish, and between two
    // frames when the run is interrupted (Interruption.h). Expectations that do not hold are
    // collected in `unmet`; the play goes on after them.
    std::optional<ScriptError> Play(const std::vector<Step>& steps);
    // Whether a play stopped at an interruption before it had played every step: the step it
    // stopped at ran none of its frames, or only some, and nothing plays after it.
    bool interrupted() const { return stopTold_; }

    // Run after every frame a step runs, with the calls the plug-in made in it; notes the frame
    // in the play's record.
    using FrameCalls = std::span<const host::NativeCallRecord>;
    std::function<void(FrameCalls calls)> afterFrame;
    // How long the watcher may take to act; it polls every millisecond, so this only bounds a
    // plug-in that is not there or not polling.
    std::chrono::milliseconds watcherTimeout{10000};
    // The host streams the texture in a few frames; far more means the editor never asked.
    int textureFrameLimit = 600;
    std::vector<ScriptError> unmet;
    // The script's file name, for what the play's record notes of a step.
    std::string scriptName = "script";

private:
    // On failure, the reason.
    std::optional<std::string> Run(const Action& action);
    std::string Site(int line) const;  // "demo.play:12: "
    std::optional<std::string> ChangeState(int32_t value);
    // Runs a frame; false, running none, once the run is interrupted.
    bool Frame();
    std::optional<ScriptError> Stopped(int line, const std::string& why);
    // Lines of the plug-in's log that hold `part`.
    size_t LogLinesWith(const std::string& part) const;
    template <typename Condition>
    bool WaitFor(Condition condition) const;

    PluginHost& plugin_;
    host::SimHost& host_;
    PlayRecord& record_;
    PlayFiles files_;
    int32_t watcherState_ = 0;  // the state the watcher last acted on; it starts remembering 0
    GameTypes::scrThread* editorThread_ = nullptr;  // as last seen in the table
    bool frameRefused_ = false;                     // a frame was not run for an interruption
    bool stopTold_ = false;  // a play stopped at an interruption, which the record tells
};

// For its life, `watch` runs after every frame the player runs, with the frame's calls, before
// whatever ran there already (which may let the calls go once it has traced them): a session
// that follows the calls of its own frames sees every one of them.
class FrameWatch {
public:
    FrameWatch(Player& player, std::function<void(Player::FrameCalls calls)> watch);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

private:
    Player& player_;
    std::function<void(Player::FrameCalls calls)> before_;
};

}  // namespace sandbox
