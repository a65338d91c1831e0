#pragma once
// What the window shows of the editor that only its native calls tell: the prop being edited
// and the camera's orbit distance. As an observer of the run it follows them frame by frame from
// the play's first frame on, the script's and the window's alike, so that no call needs to be
// kept once it is traced: a window open for an hour holds what it held after a minute.
#include "tools/sandbox/Sandbox.h"
#include "tools/sandbox/window/EditedProp.h"
#include "tools/sandbox/window/OrbitDistance.h"

namespace sandbox::window {

class FollowedCalls : public FrameObserver {
public:
    void AfterFrame(const host::SimHost& host) override { Update(host); }
    void AfterPlay(const host::SimHost& host) override { Update(host); }
    // Reads the calls the host holds that it has not read yet.
    void Update(const host::SimHost& host) {
        edited.Update(host.natives.calls, host.world);
        distance.Update(host.natives.calls);
    }

    EditedPropTracker edited;
    OrbitDistanceTracker distance;
};

}  // namespace sandbox::window
