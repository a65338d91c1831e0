#include "editor/CustomThread.h"

#include "bridge/Commands.h"
#include "editor/Keys.h"
#include "editor/Menu.h"

CustomThread::CustomThread() : NativeThread("Brindlecast") {}

CustomThread::~CustomThread() = default;

void* CustomThread::DeletingDestructor(uint32_t flags) { return GameTypes::DestroyAs(this, flags); }

// The phases of one tick, in their order. The sandbox's account relies on one consequence of
// it: SAVE and LOAD come before the HUD's first call (HAS_STREAMED_TXD_LOADED) and spawning
// after it, so a prop created before that call in a tick is one that LOAD built.
void CustomThread::Tick() {
    if (GameIsRanked()) return;
    PollActivationKey();
    if (!active) return;
    SetMenuLabels();
    SaveIfRequested();
    LoadIfRequested();
    DrawHudIfVisible();
    PanCamera();
    SpawnIfRequested();
    HandleMouse();
    UpdateMode();
}

// In a ranked game the editor does nothing at all, not even look at F12.
bool CustomThread::GameIsRanked() { return cmd::NetworkIsGameRanked(); }

void CustomThread::SetMenuLabels() {
    menuLabels.resize(editor::kMenuRowCount);
    for (int row = 0; row < editor::kMenuRowCount; ++row) {
        menuLabels[row] = editor::kMenuLabels[row];
    }
}

// The left button drags the selected prop unless its press went to the menu; otherwise the
// right button orbits the camera.
void CustomThread::HandleMouse() {
    if (editor::keys::Held(editor::keys::kLeftButton) && !clicked) {
        if (cmd::DoesObjectExist(selected)) Manipulate();
    } else if (editor::keys::Held(editor::keys::kRightButton)) {
        OrbitCamera();
    }
}
