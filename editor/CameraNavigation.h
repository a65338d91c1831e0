#pragma once
// The camera's offset from its anchor while it orbits: a point on a sphere around the anchor.

namespace editor {

struct OrbitOffset {
    float x, y, z;
};

// For distance d, pitch p and yaw w (radians): radius 2.2 d, horizontal part along
// (-sin w, -cos w), height r sin p.
OrbitOffset OrbitOffsetFor(float distance, float pitch, float yaw);

}  // namespace editor
