#include "host/World.h"

#include <cmath>

#include "host/WorldMath.h"

namespace host {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// A smooth bump that repeats every unit of t: 0 at whole t, 1 half-way, flat at both ends so
// the repeats join without a kink. Built from + and * only, so both builds compute the same bits.
double Swell(double t) {
    double s = 2.0 * (t - std::floor(t)) - 1.0;  // -1 .. 1 within one period
    double u = 1.0 - s * s;
    return u * u;
}

}  // namespace

World::World(Input& input) : input_(input) {
    player.id = 0;
    player.index = 3;
    player.character = 0x7001;
    player.position = {120.5f, -45.25f, GroundHeight(120.5f, -45.25f)};
    player.roomKey = 0x2A17;
}

void World::RegisterNatives(NativeRegistry& natives) {
    RegisterPropNatives(natives);
    RegisterCameraNatives(natives);
    RegisterPlayerNatives(natives);
    RegisterScreenNatives(natives);
    RegisterStreamingNatives(natives);
}

void World::BeginFrame() {
    drawList.clear();
    pendingStyle = TextStyle{};
    StreamTextures();
}

// Gentle rolling ground: hills of up to 2.5 units over 64 by 48 unit cells around height 10.
float World::GroundHeight(float x, float y) const {
    return static_cast<float>(10.0 + 1.5 * Swell(x / 64.0) + 1.0 * Swell(y / 48.0));
}

Vec3 World::CameraPosition(const Camera& camera) const {
    if (camera.attachedTo == 0) return camera.position;
    const Prop* anchor = FindProp(camera.attachedTo);
    if (!anchor) return camera.position;  // the prop is gone: the camera stays where it was set
    return {anchor->position.x + camera.attachOffset.x, anchor->position.y + camera.attachOffset.y,
            anchor->position.z + camera.attachOffset.z};
}

Vec3 World::CameraRotation(const Camera& camera) const {
    const Prop* target = camera.pointedAt ? FindProp(camera.pointedAt) : nullptr;
    if (!target) return {};
    Vec3 from = CameraPosition(camera);
    double dx = double(target->position.x) - from.x;
    double dy = double(target->position.y) - from.y;
    double dz = double(target->position.z) - from.z;
    double flat = std::sqrt(dx * dx + dy * dy);
    if (flat == 0.0 && dz == 0.0) return {};
    // 0.0 - dx, not -dx: straight along -Y must read 180, never -180.
    Vec3 rotation;
    rotation.x = static_cast<float>(math::Atan2(dz, flat) * kDegreesPerRadian);
    rotation.y = 0.0f;
    rotation.z =
        flat == 0.0 ? 0.0f : static_cast<float>(math::Atan2(0.0 - dx, dy) * kDegreesPerRadian);
    return rotation;
}

Prop* World::FindProp(int32_t handle) {
    auto it = props.find(handle);
    return it == props.end() ? nullptr : &it->second;
}

const Prop* World::FindProp(int32_t handle) const {
    auto it = props.find(handle);
    return it == props.end() ? nullptr : &it->second;
}

Prop* World::FindPropByNetworkId(int32_t networkId) {
    int64_t issued = int64_t{networkId} - kFirstNetworkId;
    if (issued < 0 || issued >= static_cast<int64_t>(networkIdHolders_.size())) return nullptr;
    Prop* prop = FindProp(networkIdHolders_[issued]);
    return prop && prop->networkId == networkId ? prop : nullptr;
}

Camera* World::FindCamera(int32_t handle) {
    auto it = cameras.find(handle);
    return it == cameras.end() ? nullptr : &it->second;
}

}  // namespace host
