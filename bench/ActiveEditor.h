#pragma once
// The editor thread attached in its slot of a simulated host in this process (no plug-in file),
// switched on, and past the frames that stream the cursor texture in, so each frame runs the
// whole tick with the menu and cursor drawn.
#include "bridge/GameVersion101.h"
#include "bridge/NativeThread.h"
#include "editor/CustomThread.h"
#include "editor/KeyCodes.h"
#include "host/SimHost.h"

class ActiveEditor {
public:
    ActiveEditor() {
        host.echoDebugOutput = false;
        g_hostBaseDelta = 0;
        g_game = &g_gameVersion101;
        host.SetState(1);
        Attach(thread);
        host.input.TapKey(editor::keys::kF12);
        host.RunFrame();
        for (int i = 0; i < kTextureFrameLimit && !host.world.textureLoaded; ++i) host.RunFrame();
    }
    ~ActiveEditor() {
        Detach(thread);
        g_game = nullptr;
    }
    ActiveEditor(const ActiveEditor&) = delete;
    ActiveEditor& operator=(const ActiveEditor&) = delete;

    host::SimHost host;
    CustomThread thread;

private:
    // The host streams the texture in a few frames; far more means the editor never asked.
    static constexpr int kTextureFrameLimit = 100;
};
