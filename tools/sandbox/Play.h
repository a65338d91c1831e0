#pragma once
// Plays a script's steps against a simulated host, frame by frame, on the calling thread.
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "host/SimHost.h"
#include "tools/sandbox/PlayScript.h"

namespace sandbox {

class Player {
public:
    explicit Player(host::SimHost& host) : host_(host) {}

    // Plays the steps in order and stops at the first one that cannot finish.
    std::optional<ScriptError> Play(const std::vector<Step>& steps);

    // Run after every frame a step runs.
    std::function<void()> afterFrame;
    // How long the watcher thread may take to act; it polls every millisecond, so this only
    // bounds a plug-in that is not there or not polling.
    std::chrono::milliseconds watcherTimeout{10000};
    // The host streams the texture in a few frames; far more means the editor never asked.
    int textureFrameLimit = 600;

private:
    // On failure, the reason.
    std::optional<std::string> Run(const Action& action);
    void Frame();
    bool EditorThreadAttached() const;
    template <typename Condition>
    bool WaitFor(Condition condition) const;

    host::SimHost& host_;
};

}  // namespace sandbox
