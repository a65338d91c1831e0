// Props: creation and deletion, placement, physics switches, rooms and network ids.
#include "host/World.h"

namespace host {

namespace {

// Registers a native that acts on the prop named by its first word; a handle that names no
// prop leaves everything as it was.
template <typename Body>
void OnProp(NativeRegistry& natives, World& world, const char* name, const char* signature,
            Body body) {
    // The body is copied into the handler because the parameter is gone once OnProp returns, while
    // the world is held by reference and must outlive the handler. The lookup runs on each call,
    // so a prop deleted since the last one is simply not found.
    natives.Add(name, signature, [&world, body](NativeArgs& args) {
        if (Prop* prop = world.FindProp(args.Int(0))) body(*prop, args);
    });
}

// The same for natives that name the prop by its network id.
template <typename Body>
void OnNetworkId(NativeRegistry& natives, World& world, const char* name, Body body) {
    // The signature is fixed here, so the body gets the flag already read instead of the raw
    // arguments.
    natives.Add(name, "ib", [&world, body](NativeArgs& args) {
        if (Prop* prop = world.FindPropByNetworkId(args.Int(0))) body(*prop, args.Bool(1));
    });
}

}  // namespace

void World::RegisterPropNatives(NativeRegistry& natives) {
    natives.Add("CREATE_OBJECT", "ufffIb", [this](NativeArgs& args) {
        Prop prop;
        prop.handle = NewHandle();
        prop.model = args.Unsigned(0);
        prop.position = {args.Float(1), args.Float(2), args.Float(3)};
        prop.createdWithFlag = args.Bool(5);
        // The id is counted from the holders before this prop joins them, so the push must come
        // after: the first prop gets kFirstNetworkId, the third kFirstNetworkId + 2. An id minus
        // kFirstNetworkId is thus the position of its holder in the list.
        prop.networkId = kFirstNetworkId + static_cast<int32_t>(networkIdHolders_.size());
        networkIdHolders_.push_back(prop.handle);
        // The map takes a copy, so a field set on the local prop after this line would not reach
        // the world.
        props[prop.handle] = prop;
        args.WriteInt(4, prop.handle);
    });
    natives.Add("DELETE_OBJECT", "H", [this](NativeArgs& args) {
        // An unknown handle erases nothing and leaves the script's variable alone; a deleted one
        // is zeroed there. The entry in networkIdHolders_ stays, which keeps ids from repeating:
        // after three creations and one deletion the next prop gets kFirstNetworkId + 3.
        if (props.erase(args.InOut(0)) == 0) return;
        args.WriteInt(0, 0);
    });
    // Not registered through OnProp, which would skip the body for a missing prop and so never
    // answer false.
    natives.Add("DOES_OBJECT_EXIST", "i",
                [this](NativeArgs& args) { args.ReturnBool(FindProp(args.Int(0)) != nullptr); });

    OnProp(natives, *this, "GET_OBJECT_COORDINATES", "iFFF", [](Prop& prop, NativeArgs& args) {
        args.WriteFloat(1, prop.position.x);
        args.WriteFloat(2, prop.position.y);
        args.WriteFloat(3, prop.position.z);
    });
    OnProp(natives, *this, "SET_OBJECT_COORDINATES", "ifff", [](Prop& prop, NativeArgs& args) {
        prop.position = {args.Float(1), args.Float(2), args.Float(3)};
    });
    OnProp(natives, *this, "SET_OBJECT_QUATERNION", "iffff", [](Prop& prop, NativeArgs& args) {
        // Arguments 1 to 4 go to elements 0 to 3 as given, without normalizing.
        for (int i = 0; i < 4; ++i) prop.quaternion[i] = args.Float(1 + i);
    });
    OnProp(natives, *this, "SET_OBJECT_HEALTH", "if",
           [](Prop& prop, NativeArgs& args) { prop.health = args.Float(1); });
    OnProp(natives, *this, "SET_OBJECT_INVINCIBLE", "ib",
           [](Prop& prop, NativeArgs& args) { prop.invincible = args.Bool(1); });
    OnProp(natives, *this, "FREEZE_OBJECT_POSITION", "ib",
           [](Prop& prop, NativeArgs& args) { prop.frozen = args.Bool(1); });
    OnProp(natives, *this, "SET_OBJECT_DYNAMIC", "ib",
           [](Prop& prop, NativeArgs& args) { prop.dynamic = args.Bool(1); });
    // The switch comes as an integer here, and any nonzero value shows the prop.
    OnProp(natives, *this, "SET_OBJECT_VISIBLE", "ii",
           [](Prop& prop, NativeArgs& args) { prop.visible = args.Int(1) != 0; });
    OnProp(natives, *this, "ADD_OBJECT_TO_INTERIOR_ROOM_BY_KEY", "ii",
           [](Prop& prop, NativeArgs& args) { prop.roomKey = args.Int(1); });
    OnProp(natives, *this, "GET_NETWORK_ID_FROM_OBJECT", "iI",
           [](Prop& prop, NativeArgs& args) { args.WriteInt(1, prop.networkId); });

    OnNetworkId(natives, *this, "SET_NETWORK_ID_EXISTS_ON_ALL_MACHINES",
                [](Prop& prop, bool value) { prop.existsOnAllMachines = value; });
    OnNetworkId(natives, *this, "SET_NETWORK_ID_CAN_MIGRATE",
                [](Prop& prop, bool value) { prop.canMigrate = value; });
}

}  // namespace host
