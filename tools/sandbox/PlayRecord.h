#pragma once
// What a play did besides the plug-in's native calls, for its account: the save file's changes,
// the plug-in's log lines, the clicks, and the script's steps on the host itself. Everything is
// noted with the frame it happened in, or after which it happened between frames.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/SimHost.h"
#include "tools/sandbox/Outputs.h"

namespace sandbox {

// When something happened: in a frame, or between that frame and the next (frame 0: before the
// first one); `sequence` orders everything noted.
struct Moment {
    uint64_t frame = 0;
    bool betweenFrames = false;
    uint64_t sequence = 0;
};

struct SaveFileChange {
    Moment when;  // between frames: the script changed it, else the plug-in did
    SaveFileContent content;
    std::vector<host::Prop> props;  // the placed props standing in the world then
};

// A line of the plug-in's debugger output ("INFO: ..."), as it came.
struct LoggedLine {
    Moment when;
    std::string text;
};

struct ClickMade {
    uint64_t frame;  // the frame the click ran
    int row;
};

// A step of the script on the host that no native call shows: "the host state became 2".
struct HostStep {
    Moment when;
    std::string what;
};

class PlayRecord {
public:
    // Notes the save file as it is before the play.
    PlayRecord(host::SimHost& host, std::filesystem::path saveFile);

    // After each frame; after each other step of the script.
    void AfterFrame() { Notice(false); }
    void AfterStep() { Notice(true); }
    void Click(int row) { clicks.push_back({host_.frame(), row}); }
    // Noted before the step acts, so that what it causes comes after it.
    void Step(std::string what) { hostSteps.push_back({Now(true), std::move(what)}); }

    SaveFileContent before;  // the save file before the play
    std::vector<SaveFileChange> saves;
    std::vector<LoggedLine> log;
    std::vector<ClickMade> clicks;
    std::vector<HostStep> hostSteps;
    uint64_t frames() const { return host_.frame(); }

private:
    Moment Now(bool betweenFrames) { return {host_.frame(), betweenFrames, ++sequence_}; }
    void Notice(bool betweenFrames);

    host::SimHost& host_;
    std::filesystem::path saveFile_;
    SaveFileContent now_;
    uint64_t sequence_ = 0;
};

}  // namespace sandbox
