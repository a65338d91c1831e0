#include "host/World.h"

namespace host {

void World::RegisterNatives(NativeRegistry& natives) {
    natives.Add("NETWORK_IS_GAME_RANKED", "", [](NativeArgs& args) { args.ReturnBool(false); });
    natives.Add("GET_PLAYER_ID", "", [](NativeArgs& args) { args.ReturnInt(0); });
    (void)input_;
}

void World::BeginFrame() {}

}  // namespace host
