#include "host/World.h"

namespace host {

World::World(Input& input) : input_(input) {}

void World::RegisterNatives(NativeRegistry& natives) {
    natives.Add("NETWORK_IS_GAME_RANKED", "", [this](NativeArgs& args) { args.ReturnBool(ranked); });
    natives.Add("GET_PLAYER_ID", "", [this](NativeArgs& args) { args.ReturnInt(player.id); });
    (void)input_;
}

void World::BeginFrame() { drawList.clear(); }

float World::GroundHeight(float, float) const { return 0.0f; }

Vec3 World::CameraRotation(const Camera&) const { return {}; }

Vec3 World::CameraPosition(const Camera& camera) const { return camera.position; }

Prop* World::FindProp(int32_t handle) {
    auto it = props.find(handle);
    return it == props.end() ? nullptr : &it->second;
}

Camera* World::FindCamera(int32_t handle) {
    auto it = cameras.find(handle);
    return it == cameras.end() ? nullptr : &it->second;
}

}  // namespace host
