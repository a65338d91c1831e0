// The one player: id, index, character, where it stands, its room and its controls; and the
// ground probe.
#include "host/World.h"

namespace host {

// Each handler holds a pointer to this World, so the World must outlive the registry's use of them
// and stay at its address. In a signature, a capital letter marks an argument the handler writes
// back.
void World::RegisterPlayerNatives(NativeRegistry& natives) {
    natives.Add("GET_PLAYER_ID", "", [this](NativeArgs& args) { args.ReturnInt(player.id); });
    // Scripts go from id to index here, then from index to character with GET_PLAYER_CHAR. An id
    // other than the player's sets no return value.
    natives.Add("CONVERT_INT_TO_PLAYERINDEX", "i", [this](NativeArgs& args) {
        if (args.Int(0) == player.id) args.ReturnInt(player.index);
    });
    natives.Add("GET_PLAYER_CHAR", "iI", [this](NativeArgs& args) {
        if (args.Int(0) == player.index) args.WriteInt(1, player.character);
    });
    natives.Add("GET_CHAR_COORDINATES", "iFFF", [this](NativeArgs& args) {
        // For any other character the three outputs are left unwritten, not zeroed.
        if (args.Int(0) != player.character) return;
        args.WriteFloat(1, player.position.x);
        args.WriteFloat(2, player.position.y);
        args.WriteFloat(3, player.position.z);
    });
    natives.Add("GET_KEY_FOR_CHAR_IN_ROOM", "iI", [this](NativeArgs& args) {
        if (args.Int(0) == player.character) args.WriteInt(1, player.roomKey);
    });
    natives.Add("SET_PLAYER_CONTROL", "ib", [this](NativeArgs& args) {
        if (args.Int(0) == player.index) player.control = args.Bool(1);
    });
    natives.Add("SET_PLAYER_CONTROL_FOR_NETWORK", "iii", [this](NativeArgs& args) {
        if (args.Int(0) != player.index) return;
        player.networkControl[0] = args.Int(1);
        player.networkControl[1] = args.Int(2);
    });
    natives.Add("NETWORK_IS_GAME_RANKED", "",
                [this](NativeArgs& args) { args.ReturnBool(ranked); });

    // Only x and y reach GroundHeight; the z in argument 2 has no effect on the result.
    natives.Add("GET_GROUND_Z_FOR_3D_COORD", "fffF", [this](NativeArgs& args) {
        args.WriteFloat(3, GroundHeight(args.Float(0), args.Float(1)));
    });
}

}  // namespace host
