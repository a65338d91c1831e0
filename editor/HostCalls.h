#pragma once
// Native calls that several parts of the editor make the same way. Out-values start at 0, so a
// native the host lacks leaves a defined value.
#include <cstdint>

#include "bridge/Commands.h"
#include "editor/ObjectTable.h"

namespace editor {

inline int32_t PlayerIndex() {
    return native_word::ToInt(InvokeNative("CONVERT_INT_TO_PLAYERINDEX", cmd::GetPlayerId()));
}

inline int32_t PlayerCharacter(int32_t playerIndex) {
    int32_t character = 0;
    InvokeNative("GET_PLAYER_CHAR", playerIndex, &character);
    return character;
}

inline int32_t NetworkIdOf(int32_t object) {
    int32_t networkId = 0;
    InvokeNative("GET_NETWORK_ID_FROM_OBJECT", object, &networkId);
    return networkId;
}

inline void GetObjectCoordinates(int32_t object, float (&position)[3]) {
    InvokeNative("GET_OBJECT_COORDINATES", object, &position[0], &position[1], &position[2]);
}

inline void SetObjectCoordinates(int32_t object, const float (&position)[3]) {
    InvokeNative("SET_OBJECT_COORDINATES", object, position[0], position[1], position[2]);
}

// The camera's heading in degrees: the third angle of its rotation.
inline float CameraHeading(int32_t camera) {
    float pitch = 0.0f, roll = 0.0f, heading = 0.0f;
    InvokeNative("GET_CAM_ROT", camera, &pitch, &roll, &heading);
    return heading;
}

// Keeps a placed prop where it is: not pushed around, not destroyed.
inline void FixInPlace(int32_t object) {
    InvokeNative("SET_OBJECT_DYNAMIC", object, false);
    InvokeNative("SET_OBJECT_INVINCIBLE", object, true);
    InvokeNative("FREEZE_OBJECT_POSITION", object, true);
}

// Makes a placed prop permanent for every machine in the session.
inline void ShareOnAllMachines(int32_t object) {
    int32_t networkId = NetworkIdOf(object);
    InvokeNative("SET_NETWORK_ID_EXISTS_ON_ALL_MACHINES", networkId, true);
    InvokeNative("SET_NETWORK_ID_CAN_MIGRATE", networkId, false);
}

// A placed prop, spawned or loaded, is set up in three stages shared by both. Between the first
// two their sequences differ on purpose: a spawn makes its prop invincible at once (and again
// when it settles) and a clone then moves it to its source, while LOAD moves every prop to its
// record's place. The host sees every call in its order, so these stages keep it as it is.

// Creates the prop into `object` (the editor's `selected` itself: the host writes the new handle
// straight there) and gives it the placed props' health.
inline void CreatePlacedProp(uint32_t model, const float (&position)[3], int32_t* object) {
    cmd::CreateObject(model, position[0], position[1], position[2], object, true);
    InvokeNative("SET_OBJECT_HEALTH", *object, kPropHealth);
}

// Adds the prop to its interior room and turns it.
inline void PlaceInRoom(int32_t object, int32_t roomKey, const float (&rotation)[4]) {
    InvokeNative("ADD_OBJECT_TO_INTERIOR_ROOM_BY_KEY", object, roomKey);
    cmd::SetObjectQuaternion(object, rotation[0], rotation[1], rotation[2], rotation[3]);
}

// Fixes the prop in place and makes it permanent on every machine.
inline void SettlePlacedProp(int32_t object) {
    FixInPlace(object);
    ShareOnAllMachines(object);
}

}  // namespace editor
