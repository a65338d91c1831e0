#include "tools/sandbox/window/OrbitDistance.h"

#include <cstring>

#include "editor/CameraNavigation.h"

namespace sandbox::window {

namespace {

// What a handled call wrote through its first argument.
std::optional<int32_t> FirstOut(const host::NativeCallRecord& call) {
    for (const host::NativeWrite& write : call.writes) {
        if (write.argIndex == 0) {
            int32_t value;
            std::memcpy(&value, &write.bits, sizeof value);
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

void OrbitDistanceTracker::Update(std::span<const host::NativeCallRecord> calls) {
    for (const host::NativeCallRecord& call : unseen_.Take(calls)) {
        if (!call.handled || !call.violations.empty()) continue;
        if (call.name == "CREATE_CAM") {
            distance_ = editor::kStartDistance;
        } else if (call.name == "GET_MOUSE_WHEEL" && distance_) {
            // A wheel the host did not report leaves the editor's 0.
            distance_ = editor::ZoomedDistance(*distance_, FirstOut(call).value_or(0));
        }
    }
}

}  // namespace sandbox::window
