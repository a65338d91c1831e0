/*
 * Turns calls to host natives into ordinary typed functions, so callers supply only the arguments
 * that vary. Arguments go to InvokeNative in the order the native takes them, and results come
 * back in one of two ways: as a returned word that native_word converts to an int or bool, or
 * through a pointer the caller provides. No state is kept between calls.
 */
#pragma once
// Typed forms of the host natives whose name (and some argument values) the form fixes itself.
// Natives whose name the caller passes go straight through InvokeNative with typed arguments.
#include <cstdint>

#include "bridge/InvokeNative.h"

namespace cmd {

inline void SetTextScale(float x, float y) { InvokeNative("SET_TEXT_SCALE", x, y); }

inline int32_t GetPlayerId() { return native_word::ToInt(InvokeNative("GET_PLAYER_ID")); }

inline void SetPlayerControlForNetwork(int32_t player, int32_t a, int32_t b) {
    InvokeNative("SET_PLAYER_CONTROL_FOR_NETWORK", player, a, b);
}

inline bool DoesObjectExist(int32_t object) {
    return native_word::ToBool(InvokeNative("DOES_OBJECT_EXIST", object));
}

inline void GetMouseWheel(int32_t* wheel) { InvokeNative("GET_MOUSE_WHEEL", wheel); }

inline void GetKeyForCharInRoom(int32_t character, int32_t* roomKey) {
    InvokeNative("GET_KEY_FOR_CHAR_IN_ROOM", character, roomKey);
}

inline bool NetworkIsGameRanked() {
    return native_word::ToBool(InvokeNative("NETWORK_IS_GAME_RANKED"));
}

// The components go in the order x, y, z, w, with the scalar part last.
inline void SetObjectQuaternion(int32_t object, float x, float y, float z, float w) {
    InvokeNative("SET_OBJECT_QUATERNION", object, x, y, z, w);
}

inline void PlaySoundFrontend() {
    InvokeNative("PLAY_SOUND_FRONTEND", int32_t{-1}, "VEHICLES_EXTRAS_HEAT_TICK_2");
}

inline void GetGroundZFor3dCoord(float x, float y, float z, float* groundZ) {
    InvokeNative("GET_GROUND_Z_FOR_3D_COORD", x, y, z, groundZ);
}

// The four trailing values are fixed at 255, so a caller controls place, size and rotation but not
// these.
inline void DrawSprite(int32_t texture, float x, float y, float width, float height,
                       float rotation) {
    InvokeNative("DRAW_SPRITE", texture, x, y, width, height, rotation, int32_t{255}, int32_t{255},
                 int32_t{255}, int32_t{255});
}

// The host may write through the handle slot.
inline void DeleteObject(int32_t* object) { InvokeNative("DELETE_OBJECT", object); }

inline void GetMouseInput(int32_t* dx, int32_t* dy) { InvokeNative("GET_MOUSE_INPUT", dx, dy); }

inline void SetTextDropshadow() {
    InvokeNative("SET_TEXT_DROPSHADOW", int32_t{1}, int32_t{0}, int32_t{0}, int32_t{0}, int32_t{0});
}

// Only red, green and blue are the caller's choice; the value after them is fixed at 100.
inline void DrawRect(float x, float y, float width, float height, int32_t red, int32_t green,
                     int32_t blue) {
    InvokeNative("DRAW_RECT", x, y, width, height, red, green, blue, int32_t{100});
}

inline void GetMousePosition(float* x, float* y) { InvokeNative("GET_MOUSE_POSITION", x, y); }

// Returns nothing itself: the handle of the new object reaches the caller through `object`.
inline void CreateObject(uint32_t model, float x, float y, float z, int32_t* object, bool flag) {
    InvokeNative("CREATE_OBJECT", model, x, y, z, object, flag);
}

// "STRING" goes between the position and the text, just as DisplayTextWithNumber passes "NUMBER"
// before its integer.
inline void DisplayTextWithLiteralString(float x, float y, const char* text) {
    InvokeNative("DISPLAY_TEXT_WITH_LITERAL_STRING", x, y, "STRING", text);
}

// The entry the menu uses for the label of a clicked row.
inline void DisplayClickedLabel(float x, float y, const char* text) {
    DisplayTextWithLiteralString(x, y, text);
}

inline void DisplayTextWithNumber(float x, float y, int32_t number) {
    InvokeNative("DISPLAY_TEXT_WITH_NUMBER", x, y, "NUMBER", number);
}

// Uses the same "network" dictionary name as HasStreamedTxdLoaded and RequestStreamedTxd, so a
// change of name must be made in all three.
inline int32_t GetTextureFromStreamedTxd() {
    return native_word::ToInt(
        InvokeNative("GET_TEXTURE_FROM_STREAMED_TXD", "network", "MOUSECURSOR"));
}

inline bool HasStreamedTxdLoaded() {
    return native_word::ToBool(InvokeNative("HAS_STREAMED_TXD_LOADED", "network"));
}

inline void RequestStreamedTxd() { InvokeNative("REQUEST_STREAMED_TXD", "network", false); }

}  // namespace cmd
