#pragma once
// A session played by hand written down as a play script: the very steps the window gave the
// host, frame by frame, so that playing the file gives the same trace. Runs of idle frames
// become `frames N`, runs of the same mouse motion `drag DX DY N`, and a press of the left
// button says in a comment which menu row the cursor was on.
#include <ostream>
#include <vector>

#include "tools/sandbox/PlayScript.h"

namespace sandbox::window {

class Recorder {
public:
    // The host's cursor where the session starts, for the comments on clicks.
    explicit Recorder(std::ostream& out, float cursorX = 0.5f, float cursorY = 0.5f)
        : out_(out), cursorX_(cursorX), cursorY_(cursorY) {}

    // Steps in the order they were played, frames among them.
    void Played(const std::vector<Action>& steps);
    // Writes the run of frames still held back.
    void Finish();

private:
    void AddFrames(int count, const Mouse* motion);
    void FlushRun();
    void Write(const Action& step);

    std::ostream& out_;
    float cursorX_, cursorY_;
    // The frames not written yet: `runFrames` of them, with `runMotion` in each when it is set.
    int runFrames_ = 0;
    bool runMoves_ = false;
    Mouse runMotion_{0, 0};
    // Motion for the next frame, held back to join a run of drag frames.
    bool motionPending_ = false;
    Mouse motion_{0, 0};
};

}  // namespace sandbox::window
