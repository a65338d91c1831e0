#pragma once
// Where the eye is and how the world lands on the screen. The eye is the scripted camera the
// editor drives, exactly where the host has it (CameraPosition: anchor plus attach offset) and
// looking where the host says it looks (CameraRotation: pitch and heading, the same values
// GET_CAM_ROT hands the editor), with its field of view; the projection is a plain pinhole onto
// the host's whole screen.
#include <SDL.h>

#include <cmath>
#include <optional>

#include "host/World.h"

// The window's arithmetic on the host's vectors, beside the type so that every caller finds it.
namespace host {
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace host

namespace sandbox::window {

using host::Vec3;

inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

// A vector turned by a unit quaternion (x, y, z, w), as the host's props are.
Vec3 Rotate(const float quaternion[4], Vec3 v);

struct Eye {
    Vec3 position;
    Vec3 forward, right, up;  // unit vectors; right stays level: the camera never rolls
    float fovY = 50.0f;       // degrees from the top of the screen to its bottom
    float heading = 0.0f;     // degrees, counter-clockwise from +Y, as the host measures it
    bool scripted = false;    // false: no scripted camera is active, the stand-in below looks
};

// An eye at `position` with the host's rotation convention (pitch up, heading
// counter-clockwise from +Y, both in degrees).
Eye EyeLooking(Vec3 position, float pitch, float heading, float fovY);

// The newest active scripted camera, while the host shows scripted cameras; null otherwise.
const host::Camera* ActiveCamera(const host::World& world);

// The active scripted camera (the newest, if several are). With none, the editor is off and the
// game's own camera would be showing the player: the host does not model that camera, so a
// stand-in looks at the player from behind and above.
Eye EyeOf(const host::World& world);

// The point the view turns about: the prop the active camera points at (the editor's anchor),
// else the player's position.
Vec3 FocusOf(const host::World& world);

class Projection {
public:
    Projection(const Eye& eye, float width, float height);

    // Camera space: x to the right, y up, z the depth along the look direction.
    Vec3 ToCamera(Vec3 world) const;
    // A camera-space point with z >= kNear onto the screen, in pixels from the top left.
    SDL_FPoint ToScreen(Vec3 camera) const;
    // A world point onto the screen; none when it lies behind the near plane.
    std::optional<SDL_FPoint> Project(Vec3 world) const;
    // The world direction through a screen point.
    Vec3 RayThrough(float x, float y) const;

    const Eye& eye() const { return eye_; }
    float width() const { return width_; }
    float height() const { return height_; }
    float focal() const { return focal_; }  // pixels per unit of x or y at depth 1

    static constexpr float kNear = 0.05f;

private:
    Eye eye_;
    float width_, height_, focal_;
};

}  // namespace sandbox::window
