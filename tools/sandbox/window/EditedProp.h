#pragma once
// Which prop the editor is editing, as far as the host can tell. The editor's `selected` lives
// in the plug-in, out of the window's reach, so it is followed through the natives that name
// it: the editor makes every prop it creates with the placed-prop flag (spawn, clone, load) the
// one it edits, and it moves (SET_OBJECT_COORDINATES) or turns (SET_OBJECT_QUATERNION) only the
// placed prop it edits. So the prop edited is the newest placed prop created, moved or turned
// that still exists. DELETE removes the edited prop and the editor goes back to the row below,
// whose prop is the one that held the mark before it: the mark falls back the same way.
// CLEAR keeps the editor's `selected`, and the mark stays. While the editor is off nothing is
// being edited: the mark comes back with the editor.
#include <cstdint>
#include <span>
#include <vector>

#include "host/NativeRegistry.h"
#include "host/World.h"
#include "tools/sandbox/window/UnseenCalls.h"

namespace sandbox::window {

class EditedPropTracker {
public:
    // Reads the calls made since the last update (all of them when the record was cleared),
    // and forgets the props the world no longer holds.
    void Update(std::span<const host::NativeCallRecord> calls, const host::World& world);
    // The prop being edited in the world of the last update; 0 when none is known or the
    // editor is off.
    int32_t Handle() const { return editing_ && !marks_.empty() ? marks_.back() : 0; }

private:
    void Mark(int32_t handle);
    UnseenCalls unseen_;
    bool editing_ = false;        // the editor's camera shows
    std::vector<int32_t> marks_;  // oldest first, each handle once
};

}  // namespace sandbox::window
