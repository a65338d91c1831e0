#include "tools/sandbox/window/View.h"

#include "tools/ModelLooks.h"

namespace sandbox::window {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

// The stand-in for the game's own camera: behind the player, above it, looking at its chest.
constexpr Vec3 kStandInOffset = {0.0f, -6.0f, 3.0f};
constexpr float kStandInLookHeight = 1.0f;
constexpr float kStandInFov = 50.0f;

}  // namespace

const host::Camera* ActiveCamera(const host::World& world) {
    if (!world.scriptedCamerasActive) return nullptr;
    const host::Camera* newest = nullptr;
    for (const auto& [handle, camera] : world.cameras) {
        // The last active camera in the container's order wins.
        if (camera.active) newest = &camera;
    }
    return newest;
}

Vec3 Rotate(const float q[4], Vec3 v) {
    looks::Point turned = looks::Rotate(q, {v.x, v.y, v.z});
    return {turned.x, turned.y, turned.z};
}

Eye EyeLooking(Vec3 position, float pitch, float heading, float fovY) {
    float p = pitch * kRadiansPerDegree, h = heading * kRadiansPerDegree;
    Eye eye;
    eye.position = position;
    // At pitch 0, heading 0 looks along (0, 1, 0) and heading 90 along (-1, 0, 0).
    eye.forward = {-std::sin(h) * std::cos(p), std::cos(h) * std::cos(p), std::sin(p)};
    eye.right = {std::cos(h), std::sin(h), 0.0f};
    // The order of the factors matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), swapped it would
    // point down.
    eye.up = Cross(eye.right, eye.forward);
    eye.fovY = fovY;
    eye.heading = heading;
    return eye;
}

Eye EyeOf(const host::World& world) {
    if (const host::Camera* camera = ActiveCamera(world)) {
        Vec3 rotation = world.CameraRotation(*camera);
        Eye eye = EyeLooking(world.CameraPosition(*camera), rotation.x, rotation.z, camera->fov);
        eye.scripted = true;
        return eye;
    }
    Vec3 player = world.player.position;
    Vec3 from = player + kStandInOffset;
    Vec3 to = player + Vec3{0.0f, 0.0f, kStandInLookHeight};
    Vec3 look = to - from;
    // From 6 behind and 3 up to a point 1 up, look is (0, 6, -2): the pitch is about -18.4 degrees
    // and the heading 0.
    float pitch = std::atan2(look.z, std::hypot(look.x, look.y)) / kRadiansPerDegree;
    float heading = std::atan2(-look.x, look.y) / kRadiansPerDegree;
    return EyeLooking(from, pitch, heading, kStandInFov);
}

Vec3 FocusOf(const host::World& world) {
    if (const host::Camera* camera = ActiveCamera(world)) {
        if (const host::Prop* target = world.FindProp(camera->pointedAt)) return target->position;
    }
    return world.player.position;
}

Projection::Projection(const Eye& eye, float width, float height)
    : eye_(eye), width_(width), height_(height) {
    float half = std::tan(eye.fovY * 0.5f * kRadiansPerDegree);
    // A field of view of 50 degrees on 720 pixels gives 360 / 0.466, about 772. The lower bound
    // keeps a field of view of 0 from dividing by zero.
    focal_ = height * 0.5f / (half > 1e-4f ? half : 1e-4f);
}

Vec3 Projection::ToCamera(Vec3 world) const {
    Vec3 d = world - eye_.position;
    return {Dot(d, eye_.right), Dot(d, eye_.up), Dot(d, eye_.forward)};
}

SDL_FPoint Projection::ToScreen(Vec3 camera) const {
    // Divides by the depth, hence the precondition that Project checks first. The vertical part is
    // subtracted because screen y grows downwards.
    return {width_ * 0.5f + camera.x / camera.z * focal_,
            height_ * 0.5f - camera.y / camera.z * focal_};
}

std::optional<SDL_FPoint> Projection::Project(Vec3 world) const {
    Vec3 camera = ToCamera(world);
    if (camera.z < kNear) return std::nullopt;
    return ToScreen(camera);
}

Vec3 Projection::RayThrough(float x, float y) const {
    // Undoes ToScreen at depth 1. The direction is not of unit length: t times it reaches the
    // depth t.
    float cx = (x - width_ * 0.5f) / focal_, cy = (height_ * 0.5f - y) / focal_;
    return eye_.right * cx + eye_.up * cy + eye_.forward;
}

}  // namespace sandbox::window
