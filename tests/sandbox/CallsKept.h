#pragma once
// What the simulated host still holds of the plug-in's calls after each frame: a play whose
// calls are traced keeps none of an earlier frame.
#include <cstddef>

#include "host/SimHost.h"
#include "tools/sandbox/Sandbox.h"

struct CallsKept : sandbox::FrameObserver {
    void AfterFrame(const host::SimHost& host) override {
        ++frames;
        for (const host::NativeCallRecord& call : host.natives.calls) {
            olderKept += call.frame != host.frame();
        }
    }
    int frames = 0;
    size_t olderKept = 0;  // calls of an earlier frame
};
