#pragma once
// The camera's offset from its anchor while it orbits: a point on a sphere around the anchor.
#include <cstdint>

namespace editor {

// Every switch-on starts the orbit here, with this field of view (Activation.cpp).
inline constexpr float kStartDistance = 2.0f;
inline constexpr float kStartPitch = 2.0f;
inline constexpr float kStartYaw = 0.0f;
inline constexpr float kFieldOfView = 50.0f;

struct OrbitOffset {
    float x, y, z;
};

// For distance d, pitch p and yaw w (radians): radius 2.2 d, horizontal part along
// (-sin w, -cos w), height r sin p.
OrbitOffset OrbitOffsetFor(float distance, float pitch, float yaw);

// The orbit distance after a tick's wheel motion of `wheel` counts: unbounded, so it may reach
// zero (the camera at its anchor) and go below (the camera on the anchor's far side).
float ZoomedDistance(float distance, int32_t wheel);

// The orbit's angles after a tick's mouse motion of (mouseX, mouseY) counts: moving right turns
// the camera's yaw up, moving down its pitch down, 500 counts a radian.
float OrbitedPitch(float pitch, int32_t mouseY);
float OrbitedYaw(float yaw, int32_t mouseX);

}  // namespace editor
