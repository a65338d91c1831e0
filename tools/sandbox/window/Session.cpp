#include "tools/sandbox/window/Session.h"

namespace sandbox::window {

std::optional<std::string> HandSession::Start() {
    if (host_.ForeignSlot() >= 0) return std::nullopt;  // the editor thread is in the table
    return Play({SetState{1}, WaitAttached{}});
}

void HandSession::Frame(const DeviceState& devices) {
    std::vector<Action> steps = input_.Take(devices, host_.input);
    // The frame comes last, so it runs with the input set by the steps before it.
    steps.push_back(Frames{1});
    Play(std::move(steps));  // input and frames always finish
}

std::optional<std::string> HandSession::Play(std::vector<Action> actions) {
    std::vector<Step> steps;
    for (Action& action : actions) steps.push_back({0, std::move(action)});
    std::optional<ScriptError> failure = player_.Play(steps);
    if (recorder_ && !player_.interrupted()) {  // an interrupted play did not run its frame
        std::vector<Action> played;
        for (const Step& step : steps) played.push_back(step.action);
        recorder_->Played(played);
    }
    if (failure) return failure->message;
    return std::nullopt;
}

}  // namespace sandbox::window
