#pragma once
// The sandbox's own lines under a frame: where the play stands, and in the window what the keys
// and the wheel do right now.
#include <cstdint>
#include <optional>
#include <string>

#include "host/Input.h"
#include "host/World.h"

namespace sandbox::window {

// How many placed props the world holds: "1 prop", "3 props".
std::string PropsText(const host::World& world);

// "frame 42 | editor on | 3 props | editing prop 7 (model 2)", and while the editor's orbit
// distance (OrbitDistanceTracker) is at or below zero, where that leaves its camera.
std::string PlayStatus(const host::World& world, uint64_t frame, int32_t editedProp,
                       std::optional<float> orbitDistance = std::nullopt);

// The controls, and what the wheel does with the buttons as they are now.
std::string ControlsStatus(const host::Input& input, bool mapShown);

}  // namespace sandbox::window
