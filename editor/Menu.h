#pragma once
// What the editor's on-screen interface looks like: the menu column at the right edge of the
// screen (its rows, labels, boxes, highlight colours and hit boxes), the prop counter, the label
// a click flashes, and the cursor. All in the host's normalised screen units. The editor draws
// from this header; tools that aim at a row or read the draw list take it from here too.
#include <array>
#include <cstdint>

namespace editor {

enum MenuRow {
    kRowLockX,
    kRowLockY,
    kRowLockZ,
    kRowSnap,
    kRowMode,
    kRowSpawn,
    kRowClone,
    kRowObject,
    kRowDelete,
    kRowLoad,
    kRowSave,
    kRowClear,
    kMenuRowCount,
};

inline constexpr std::array<const char*, kMenuRowCount> kMenuLabels = {
    "X", "Y", "Z", "SNAP", "MOVE", "SPAWN", "CLONE", "OBJECT", "DELETE", "LOAD", "SAVE", "CLEAR",
};
// Row kRowMode reads this while the editor rotates.
inline constexpr const char* kRotateLabel = "ROTATE";

namespace hud {

inline constexpr float kTextScale = 0.2f;  // every text of the interface, both ways

// The cursor point sits this far from the host's mouse position.
inline constexpr float kCursorShiftX = 0.010625f;
inline constexpr float kCursorShiftY = 0.01275f;

inline constexpr float kCounterLabelX = 0.1f;  // "Total:"
inline constexpr float kCounterNumberX = 0.3f;
inline constexpr float kCounterY = 0.1f;
inline constexpr const char* kCounterLabel = "Total:";

// Shown under the counter while the last SAVE failed, so that a player does not quit believing
// the layout safe (the click flashes SAVE and plays its sound all the same).
inline constexpr float kSaveNoticeX = kCounterLabelX;
inline constexpr float kSaveNoticeY = 0.14f;
inline constexpr const char* kSaveNotice = "SAVE FAILED";

inline constexpr float kFirstRowCentreY = 0.025f;
inline constexpr float kRowStep = 0.05f;
inline constexpr float kRowCentreX = 0.95f;
inline constexpr float kRowWidth = 0.1f;
inline constexpr float kRowHeight = 0.05f;
inline constexpr float kTextRaise = 0.0125f;  // texts sit this far above the row centre
inline constexpr float kObjectNumberX = 0.98f;

// Hit boxes are the middle half of a row box, all bounds strict; the right bound is the float
// just below 0.975.
inline constexpr float kHitLeft = 0.925f;
inline constexpr float kHitRight = 0.97499996f;
inline constexpr float kHitHalfHeight = 0.0125f;

inline constexpr float kClickedLabelX = 0.5f;
inline constexpr float kClickedLabelY = 0.5f;

// The cursor sprite's top-left corner is the cursor point.
inline constexpr float kCursorSize = 0.025f;
inline constexpr float kCursorHalf = 0.0125f;

struct Colour {
    int32_t red, green, blue;
    bool operator==(const Colour&) const = default;
};
inline constexpr int32_t kBoxAlpha = 100;
inline constexpr Colour kRowColour = {0, 0, 0};
// Drawn over the row box of rows kRowLockX to kRowSnap while their flag is on.
inline constexpr int kToggleRowCount = kRowSnap + 1;
inline constexpr std::array<Colour, kToggleRowCount> kHighlightColours = {{
    {100, 20, 20},
    {20, 100, 20},
    {20, 20, 100},
    {100, 20, 100},
}};

// Row centres are stepped in single precision from the first, as the editor draws them.
inline float RowCentreY(int row) {
    float y = kFirstRowCentreY;
    for (int i = 0; i < row; ++i) y += kRowStep;
    return y;
}

// Where a row's texts stand: kTextRaise above its centre.
inline float TextYFor(float centreY) { return centreY - kTextRaise; }

inline bool InHitBox(float centreY, float cursorX, float cursorY) {
    return kHitLeft < cursorX && cursorX < kHitRight && centreY - kHitHalfHeight < cursorY &&
           cursorY < centreY + kHitHalfHeight;
}

struct ScreenPoint {
    float x, y;
};
// The mouse position that puts the cursor point on the middle of the row's hit box.
inline ScreenPoint AimAtRow(int row) {
    return {kRowCentreX - kCursorShiftX, RowCentreY(row) - kCursorShiftY};
}

}  // namespace hud
}  // namespace editor
