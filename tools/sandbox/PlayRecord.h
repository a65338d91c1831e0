#pragma once
// What a play did besides the plug-in's native calls, for its account: the save file's changes,
// the plug-in's log lines, the clicks, and the script's steps on the host itself. Everything is
// noted with the frame it happened in, or after which it happened between frames.
#include <cstdint>
#include <filesystem>
#include <span>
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
    SaveFileFacts content;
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

// A step of the script on the host that no native call shows ("the host state became 2"), or
// what the script found at a point of the play (an expectation that did not hold).
struct HostStep {
    Moment when;
    std::string what;
};

// The menu row whose click the editor flashed at the screen's centre with this call; -1 when
// the call is no such flash.
int FlashedRow(const host::NativeCallRecord& call);
// Whether the call is the editor's question whether its cursor texture is there, which it asks
// in every active tick after its save and load phases (the order CustomThread::Tick gives).
bool EndsSaveAndLoad(const host::NativeCallRecord& call);

class PlayRecord {
public:
    // Notes the save file as it is before the play.
    PlayRecord(host::SimHost& host, std::filesystem::path saveFile);

    // After each frame, with its calls: its log lines, and the save file when the editor may
    // have saved in it (SAVE was clicked and this is the active tick after the click). The file
    // is read only then and after the script's own changes of it: a large file, read after
    // every frame, would take the play's time.
    void AfterFrame(std::span<const host::NativeCallRecord> calls);
    // After each other step of the script.
    void AfterStep() { NoteLog(true); }
    // After a step of the script that changed the save file.
    void AfterSaveFileStep() { NoteSaveFile(true); }
    void Click(int row) { clicks.push_back({host_.frame(), row}); }
    // Noted before the step acts, so that what it causes comes after it.
    void Step(std::string what) { hostSteps.push_back({Now(true), std::move(what)}); }
    // What went wrong at this point of the play: the expectations that did not hold, the step
    // that could not finish.
    void Failed(std::string what) { failures.push_back({Now(true), std::move(what)}); }

    SaveFileFacts before;  // the save file before the play
    std::vector<SaveFileChange> saves;
    std::vector<LoggedLine> log;
    std::vector<ClickMade> clicks;
    std::vector<HostStep> hostSteps;
    std::vector<HostStep> failures;
    uint64_t frames() const { return host_.frame(); }

private:
    Moment Now(bool betweenFrames) { return {host_.frame(), betweenFrames, ++sequence_}; }
    void NoteLog(bool betweenFrames);
    void NoteSaveFile(bool betweenFrames);

    host::SimHost& host_;
    std::filesystem::path saveFile_;
    SaveFileFacts now_;
    bool saveAsked_ = false;  // SAVE was clicked and no active tick has run since
    uint64_t sequence_ = 0;
};

}  // namespace sandbox
