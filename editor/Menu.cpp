// The on-screen interface, redrawn every tick: the prop counter, the menu column and the mouse
// cursor. A left click in a row's hit box toggles a setting or raises a request.
#include "editor/Menu.h"

#include "bridge/Commands.h"
#include "editor/CustomThread.h"
#include "editor/Keys.h"

using namespace editor::hud;

namespace {

void DrawRowBox(float centreY, Colour colour) {
    cmd::DrawRect(kRowCentreX, centreY, kRowWidth, kRowHeight, colour.red, colour.green,
                  colour.blue);
}

}  // namespace

// Hidden while the cursor's texture is still streaming or the right button is in use, which
// leaves `clicked` as the last drawn tick set it.
void CustomThread::DrawHudIfVisible() {
    if (cmd::HasStreamedTxdLoaded() && !editor::keys::Nonzero(editor::keys::kRightButton)) {
        DrawHud();
    }
}

void CustomThread::DrawHud() {
    float mouseX = 0.0f, mouseY = 0.0f;
    cmd::GetMousePosition(&mouseX, &mouseY);
    float cursorX = mouseX + kCursorShiftX;
    float cursorY = mouseY + kCursorShiftY;

    clicked = false;
    if (editor::keys::Pressed(editor::keys::kLeftButton)) clicked = true;

    DrawCounter();
    if (saveFailed) DrawSaveNotice();
    float centreY = kFirstRowCentreY;
    for (size_t row = 0; row < menuLabels.size(); ++row) {
        DrawMenuRow(static_cast<int>(row), centreY, cursorX, cursorY);
        centreY += kRowStep;
    }

    cursorTexture = cmd::GetTextureFromStreamedTxd();
    if (!editor::keys::Nonzero(editor::keys::kRightButton)) {
        cmd::DrawSprite(cursorTexture, cursorX + kCursorHalf, cursorY + kCursorHalf, kCursorSize,
                        kCursorSize, 0.0f);
    }
}

void CustomThread::DrawCounter() {
    cmd::SetTextScale(kTextScale, kTextScale);
    cmd::DisplayTextWithLiteralString(kCounterLabelX, kCounterY, kCounterLabel);
    cmd::SetTextScale(kTextScale, kTextScale);
    cmd::DisplayTextWithNumber(kCounterNumberX, kCounterY, lastIndex + 1);
}

void CustomThread::DrawSaveNotice() {
    cmd::SetTextScale(kTextScale, kTextScale);
    cmd::DisplayTextWithLiteralString(kSaveNoticeX, kSaveNoticeY, kSaveNotice);
}

void CustomThread::DrawMenuRow(int row, float centreY, float cursorX, float cursorY) {
    DrawRowBox(centreY, kRowColour);
    const bool toggles[kToggleRowCount] = {lockX, lockY, lockZ, snap};
    if (row < kToggleRowCount && toggles[row]) DrawRowBox(centreY, kHighlightColours[row]);

    float textY = TextYFor(centreY);
    if (row == editor::kRowObject) {
        cmd::SetTextScale(kTextScale, kTextScale);
        cmd::DisplayTextWithNumber(kObjectNumberX, textY, modelIndex);
    }

    const char* label = menuLabels[row];
    if (row == editor::kRowMode && !moveMode) label = editor::kRotateLabel;
    cmd::SetTextDropshadow();
    InvokeNative("SET_TEXT_CENTRE", true);
    cmd::SetTextScale(kTextScale, kTextScale);
    cmd::DisplayTextWithLiteralString(kRowCentreX, textY, label);

    // The effect follows the drawing, so a changed highlight or label shows from the next tick.
    if (clicked && InHitBox(centreY, cursorX, cursorY)) {
        ApplyRowClick(row);
        cmd::DisplayClickedLabel(kClickedLabelX, kClickedLabelY, menuLabels[row]);
        cmd::PlaySoundFrontend();
    }
}

void CustomThread::ApplyRowClick(int row) {
    switch (row) {
        case editor::kRowLockX: lockX = !lockX; break;
        case editor::kRowLockY: lockY = !lockY; break;
        case editor::kRowLockZ: lockZ = !lockZ; break;
        case editor::kRowSnap: snap = !snap; break;
        case editor::kRowMode:
            // Lasts only until the CTRL poll at the end of this tick: CTRL alone chooses the mode.
            moveMode = !moveMode;
            break;
        case editor::kRowSpawn: spawnRequested = true; break;
        case editor::kRowClone:
            cloneRequested = true;
            spawnRequested = true;
            break;
        case editor::kRowObject:
            modelIndex = modelIndex + 1 > editor::kModelCount - 1 ? 0 : modelIndex + 1;
            break;
        case editor::kRowDelete: DeleteSelected(); break;
        case editor::kRowLoad: loadRequested = true; break;
        case editor::kRowSave: saveRequested = true; break;
        case editor::kRowClear: ClearTable(); break;
        default: break;
    }
}
