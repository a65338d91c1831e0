/*
 * Turns the steps of a live session into script lines, holding back frames and mouse motion so
 * that equal neighbours merge into one line. A motion waits for the frame that follows it and
 * becomes a drag; any other step first forces out what is held, which keeps the script in played
 * order. Finish has to be called at the end, or the last run is lost.
 */
#include "tools/sandbox/window/Recorder.h"

#include <algorithm>

#include "editor/KeyCodes.h"
#include "editor/Menu.h"

namespace sandbox::window {

namespace {

// The menu row whose hit box the cursor point lies in for this mouse position; -1 for none.
int RowUnder(float mouseX, float mouseY) {
    float x = mouseX + editor::hud::kCursorShiftX, y = mouseY + editor::hud::kCursorShiftY;
    for (int row = 0; row < editor::kMenuRowCount; ++row) {
        if (editor::hud::InHitBox(editor::hud::RowCentreY(row), x, y)) return row;
    }
    return -1;
}

}  // namespace

void Recorder::Played(const std::vector<Action>& steps) {
    for (const Action& step : steps) {
        if (const Mouse* motion = std::get_if<Mouse>(&step)) {
            if (motionPending_) {
                // A second motion before any frame cannot share a drag with the first, so the
                // first is written as a step of its own, after the older frames.
                FlushRun();
                Write(motion_);
            }
            motionPending_ = true;
            motion_ = *motion;
        } else if (const Frames* frames = std::get_if<Frames>(&step)) {
            if (motionPending_) {
                // Motion belongs to the next frame alone: a motion of 3, 0 followed by 5 frames
                // becomes one drag frame and 4 idle ones.
                AddFrames(1, &motion_);
                motionPending_ = false;
                if (frames->count > 1) AddFrames(frames->count - 1, nullptr);
            } else {
                AddFrames(frames->count, nullptr);
            }
        } else {
            // The held frames were played before the pending motion, so they are written first.
            FlushRun();
            if (motionPending_) Write(motion_);
            motionPending_ = false;
            Write(step);
        }
    }
}

void Recorder::Finish() {
    FlushRun();
    if (motionPending_) Write(motion_);  // motion for a frame that never ran
    motionPending_ = false;
    out_.flush();
}

void Recorder::AddFrames(int count, const Mouse* motion) {
    bool moves = motion != nullptr;
    // A run holds either idle frames or frames of one identical motion; a change of either kind
    // closes it.
    if (runFrames_ > 0 && (moves != runMoves_ || (moves && !(*motion == runMotion_)))) {
        FlushRun();
    }
    runMoves_ = moves;
    if (moves) runMotion_ = *motion;
    runFrames_ += count;
}

void Recorder::FlushRun() {
    while (runFrames_ > 0) {
        // A run longer than kMaxFrames is split over several lines that add up to the same count.
        int count = std::min(runFrames_, kMaxFrames);
        if (runMoves_) {
            Write(Drag{runMotion_.dx, runMotion_.dy, count});
        } else {
            Write(Frames{count});
        }
        runFrames_ -= count;
    }
}

void Recorder::Write(const Action& step) {
    out_ << FormatStep(step);
    // The last cursor step is remembered so that a later press can be matched to a menu row.
    if (const Cursor* cursor = std::get_if<Cursor>(&step)) {
        cursorX_ = cursor->x;
        cursorY_ = cursor->y;
    }
    const KeyStep* key = std::get_if<KeyStep>(&step);
    if (key && key->virtualKey == editor::keys::kLeftButton && key->action != KeyStep::Action::Up) {
        int row = RowUnder(cursorX_, cursorY_);
        if (row >= 0) out_ << "    # on " << editor::kMenuLabels[row];
    }
    out_ << '\n';
}

}  // namespace sandbox::window
