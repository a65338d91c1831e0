// The table of placed props is a stack of at most kTableRows rows whose top row is the prop being
// edited. These are its only writers, so the top index never leaves -1..99.
#include <algorithm>

#include "editor/CustomThread.h"

bool CustomThread::TableFull() const { return lastIndex >= editor::kTableRows - 1; }

void CustomThread::AppendRow(int32_t handle, const editor::Placement& placement,
                             const editor::Transform& transform) {
    if (TableFull()) return;
    ++lastIndex;
    handles[lastIndex] = handle;
    placements[lastIndex] = placement;
    transforms[lastIndex] = transform;
}

// The dropped row's data stays until the next append overwrites it.
void CustomThread::DropTopRow() {
    if (lastIndex < 0) return;
    --lastIndex;
    selected = lastIndex >= 0 ? handles[lastIndex] : -1;
}

// The props stay in the world; `selected` may still name one of them.
void CustomThread::ForgetAllRows() { lastIndex = -1; }

// While the table is empty (after CLEAR, or a LOAD that found nothing) the selected prop is
// untracked: edits reach the prop but no row.
void CustomThread::SetTopPosition(const float (&position)[3]) {
    if (lastIndex < 0) return;
    std::copy(std::begin(position), std::end(position), transforms[lastIndex].position);
}

void CustomThread::SetTopRotation(const float (&rotation)[4]) {
    if (lastIndex < 0) return;
    std::copy(std::begin(rotation), std::end(rotation), transforms[lastIndex].rotation);
}
