#pragma once
// The menu column at the right edge of the screen: its rows, in order.
#include <array>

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

}  // namespace editor
