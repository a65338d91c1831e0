// The stand-ins. Values other than the booleans and the mouse are arbitrary but finite, so that
// whatever the editor computes from them keeps its calls within their contract.
#include "bench/StandIns.h"

#include <cstdint>
#include <string>

#include "host/SimHost.h"

namespace bench {

namespace {

template <typename T>
T& Out(NativeCallContext* call, int index) {
    return *native_word::ToPointer<T>(call->argPtr[index]);
}
int32_t In(NativeCallContext* call, int index) { return native_word::ToInt(call->argPtr[index]); }
void ReturnInt(NativeCallContext* call, int32_t value) {
    *call->resultPtr = native_word::FromInt(value);
}
// Like the host: only the lowest byte of the first word.
void ReturnBool(NativeCallContext* call, bool value) {
    reinterpret_cast<uint8_t*>(call->resultPtr)[0] = value ? 1 : 0;
}
host::Input& HostInput() { return host::SimHost::Current()->input; }

int32_t g_lastHandle = 0x10000;  // of the props and cameras the stand-ins have made

void HOST_CDECL Nothing(NativeCallContext*) {}
void HOST_CDECL False(NativeCallContext* call) { ReturnBool(call, false); }
void HOST_CDECL True(NativeCallContext* call) { ReturnBool(call, true); }
// Every handle the editor holds names a prop; -1, its "none", does not.
void HOST_CDECL Exists(NativeCallContext* call) { ReturnBool(call, In(call, 0) > 0); }
void HOST_CDECL NewObject(NativeCallContext* call) { Out<int32_t>(call, 4) = ++g_lastHandle; }
void HOST_CDECL NewCamera(NativeCallContext* call) { Out<int32_t>(call, 1) = ++g_lastHandle; }
void HOST_CDECL Deleted(NativeCallContext* call) { Out<int32_t>(call, 0) = 0; }
void HOST_CDECL NetworkId(NativeCallContext* call) { Out<int32_t>(call, 1) = In(call, 0) + 0x4E00; }
void HOST_CDECL Texture(NativeCallContext* call) { ReturnInt(call, 0x7E); }
void HOST_CDECL PlayerId(NativeCallContext* call) { ReturnInt(call, 0); }
void HOST_CDECL PlayerIndex(NativeCallContext* call) { ReturnInt(call, 3); }
void HOST_CDECL Character(NativeCallContext* call) { Out<int32_t>(call, 1) = 0x7001; }
void HOST_CDECL RoomKey(NativeCallContext* call) { Out<int32_t>(call, 1) = 0x2A17; }
// Coordinates or a rotation: three floats behind the handle.
void HOST_CDECL ThreeFloats(NativeCallContext* call) {
    Out<float>(call, 1) = 120.5f;
    Out<float>(call, 2) = -45.25f;
    Out<float>(call, 3) = 11.0f;
}
void HOST_CDECL Ground(NativeCallContext* call) { Out<float>(call, 3) = 11.0f; }
void HOST_CDECL MousePosition(NativeCallContext* call) {
    Out<float>(call, 0) = HostInput().cursorX;
    Out<float>(call, 1) = HostInput().cursorY;
}
void HOST_CDECL MouseMotion(NativeCallContext* call) {
    Out<int32_t>(call, 0) = HostInput().mouseDx;
    Out<int32_t>(call, 1) = HostInput().mouseDy;
}
void HOST_CDECL MouseWheel(NativeCallContext* call) { Out<int32_t>(call, 0) = HostInput().wheel; }

struct StandIn {
    const char* native;
    NativeHandler handler;
};

// The natives that answer something; every other one does nothing.
constexpr StandIn kAnswering[] = {
    {"CONVERT_INT_TO_PLAYERINDEX", &PlayerIndex},
    {"CREATE_CAM", &NewCamera},
    {"CREATE_OBJECT", &NewObject},
    {"DELETE_OBJECT", &Deleted},
    {"DOES_OBJECT_EXIST", &Exists},
    {"GET_CAM_ROT", &ThreeFloats},
    {"GET_CHAR_COORDINATES", &ThreeFloats},
    {"GET_GROUND_Z_FOR_3D_COORD", &Ground},
    {"GET_KEY_FOR_CHAR_IN_ROOM", &RoomKey},
    {"GET_MOUSE_INPUT", &MouseMotion},
    {"GET_MOUSE_POSITION", &MousePosition},
    {"GET_MOUSE_WHEEL", &MouseWheel},
    {"GET_NETWORK_ID_FROM_OBJECT", &NetworkId},
    {"GET_OBJECT_COORDINATES", &ThreeFloats},
    {"GET_PLAYER_CHAR", &Character},
    {"GET_PLAYER_ID", &PlayerId},
    {"GET_TEXTURE_FROM_STREAMED_TXD", &Texture},
    {"HAS_STREAMED_TXD_LOADED", &True},
    {"NETWORK_IS_GAME_RANKED", &False},
};

NativeHandler StandInFor(const std::string& native) {
    for (const StandIn& standIn : kAnswering) {
        if (native == standIn.native) return standIn.handler;
    }
    return &Nothing;
}

}  // namespace

void ServeStandIns(host::NativeRegistry& natives) {
    for (const std::string& name : natives.Names()) natives.Serve(name.c_str(), StandInFor(name));
}

}  // namespace bench
