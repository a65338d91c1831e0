#pragma once
// A person's frames: each frame's devices turned into play-script steps, played through the
// sandbox's player (so the save file is watched and the frames are observed as a script's
// are), and handed to a recorder when there is one. The window runs one; tests run one on
// devices they make up.
#include <optional>
#include <string>
#include <vector>

#include "host/SimHost.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/window/InputMap.h"
#include "tools/sandbox/window/Recorder.h"

namespace sandbox::window {

class HandSession {
public:
    HandSession(host::SimHost& host, Player& player, Recorder* recorder = nullptr)
        : host_(host), player_(player), recorder_(recorder) {}

    // When nothing has attached the editor thread yet (no script ran), starts the host's script
    // machinery as `state 1` and `wait attached` do. On failure, why.
    std::optional<std::string> Start();
    // Gives the host the devices' input for one frame and runs it.
    void Frame(const DeviceState& devices);

    InputMap& input() { return input_; }

private:
    std::optional<std::string> Play(std::vector<Action> steps);

    host::SimHost& host_;
    Player& player_;
    Recorder* recorder_;
    InputMap input_;
};

}  // namespace sandbox::window
