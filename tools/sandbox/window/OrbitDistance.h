#pragma once
// How far the editor's camera stands from its anchor, its orbit distance, followed through the
// natives as the editor's own arithmetic makes it: every switch-on (CREATE_CAM) starts it at
// the editor's start distance, and every wheel motion the editor reads (GET_MOUSE_WHEEL, which
// only its orbit asks for) zooms it. The editor does not bound it: two notches in put the
// camera on its anchor and a third behind it, upside down below the ground. The window keeps
// that behaviour and says it.
#include <optional>
#include <span>

#include "host/NativeRegistry.h"
#include "tools/sandbox/window/UnseenCalls.h"

namespace sandbox::window {

class OrbitDistanceTracker {
public:
    // Reads the calls made since the last update (all of them when the record was cleared).
    void Update(std::span<const host::NativeCallRecord> calls);
    // None before the editor built its first camera.
    std::optional<float> Distance() const { return distance_; }

private:
    UnseenCalls unseen_;
    std::optional<float> distance_;
};

}  // namespace sandbox::window
