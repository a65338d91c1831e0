// The screen: rectangles, sprites and texts into the frame's draw list, the text settings, the
// HUD switches, the fade, front-end sounds, the mouse, and the streamed texture dictionary.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "host/World.h"

namespace host {

namespace {

// The match is exact, including case, and the name must not be null.
bool IsDictionary(const char* name) { return std::strcmp(name, World::kTextureDictionary) == 0; }

}  // namespace

// Items stand in the order of the draw calls, and fields the caller does not set keep their
// defaults. Fill the item before adding another, since a growing list may move its items.
DrawItem& World::NewItem(DrawItem::Kind kind) {
    DrawItem& item = drawList.emplace_back();
    item.kind = kind;
    return item;
}

namespace {

// Whether `text` reads `known`, its end too, told character by character from the first on:
// no length is measured, and no character past the end of `text` is read.
template <size_t Size>
bool Reads(const char* text, const char (&known)[Size]) {
#pragma GCC unroll 16
    for (size_t i = 0; i < Size; ++i) {
        if (text[i] != known[i]) return false;
    }
    return true;
}

// The editor's keys are told without KeptName's lock.
std::string_view TextKey(const char* key) {
    if (Reads(key, "STRING")) return "STRING";
    if (Reads(key, "NUMBER")) return "NUMBER";
    return KeptName(key);
}

}  // namespace

DrawItem& World::NewText(float x, float y, const char* key, const char* text) {
    // Built where it stays, its text too.
    DrawItem& item = NewItem(DrawItem::Kind::Text);
    item.x = x;
    item.y = y;
    item.text = text;
    item.textKey = TextKey(key);
    item.style = pendingStyle;
    pendingStyle = TextStyle{};
    return item;
}

void World::RegisterScreenNatives(NativeRegistry& natives) {
    natives.Add("DRAW_RECT", "ffffiiii", [this](NativeArgs& args) {
        DrawItem& item = NewItem(DrawItem::Kind::Rect);
        item.x = args.Float(0);
        item.y = args.Float(1);
        item.width = args.Float(2);
        item.height = args.Float(3);
        item.red = args.Int(4);
        item.green = args.Int(5);
        item.blue = args.Int(6);
        item.alpha = args.Int(7);
    });
    natives.Add("DRAW_SPRITE", "ifffffiiii", [this](NativeArgs& args) {
        DrawItem& item = NewItem(DrawItem::Kind::Sprite);
        item.texture = args.Int(0);
        item.x = args.Float(1);
        item.y = args.Float(2);
        item.width = args.Float(3);
        item.height = args.Float(4);
        item.rotation = args.Float(5);
        item.red = args.Int(6);
        item.green = args.Int(7);
        item.blue = args.Int(8);
        item.alpha = args.Int(9);
    });

    natives.Add("SET_TEXT_SCALE", "ff", [this](NativeArgs& args) {
        pendingStyle.scaleX = args.Float(0);
        pendingStyle.scaleY = args.Float(1);
    });
    natives.Add("SET_TEXT_CENTRE", "b",
                [this](NativeArgs& args) { pendingStyle.centred = args.Bool(0); });
    // Enable flag, then the shadow's colour, which this host does not keep.
    natives.Add("SET_TEXT_DROPSHADOW", "iiiii",
                [this](NativeArgs& args) { pendingStyle.dropShadow = args.Int(0) != 0; });
    natives.Add("DISPLAY_TEXT_WITH_LITERAL_STRING", "ffss", [this](NativeArgs& args) {
        NewText(args.Float(0), args.Float(1), args.Text(2), args.Text(3));
    });
    natives.Add("DISPLAY_TEXT_WITH_NUMBER", "ffsi", [this](NativeArgs& args) {
        char digits[12];  // "-2147483648" and its end
        *std::to_chars(digits, digits + sizeof digits - 1, args.Int(3)).ptr = '\0';
        NewText(args.Float(0), args.Float(1), args.Text(2), digits);
    });

    natives.Add("DISPLAY_HUD", "b", [this](NativeArgs& args) { hudShown = args.Bool(0); });
    natives.Add("DISPLAY_RADAR", "b", [this](NativeArgs& args) { radarShown = args.Bool(0); });
    natives.Add("DO_SCREEN_FADE_IN", "i", [this](NativeArgs& args) {
        ++fadeInRequests;
        lastFadeInDuration = args.Int(0);
    });
    natives.Add("PLAY_SOUND_FRONTEND", "is",
                [this](NativeArgs& args) { sounds.push_back(args.Text(1)); });

    natives.Add("GET_MOUSE_POSITION", "FF", [this](NativeArgs& args) {
        args.WriteFloat(0, input_.cursorX);
        args.WriteFloat(1, input_.cursorY);
    });
    natives.Add("GET_MOUSE_INPUT", "II", [this](NativeArgs& args) {
        args.WriteInt(0, input_.mouseDx);
        args.WriteInt(1, input_.mouseDy);
    });
    natives.Add("GET_MOUSE_WHEEL", "I",
                [this](NativeArgs& args) { args.WriteInt(0, input_.wheel); });
}

void World::RegisterStreamingNatives(NativeRegistry& natives) {
    // A request starts the countdown once; asking again while it streams or after it has
    // loaded changes nothing. The dictionary is never released.
    natives.Add("REQUEST_STREAMED_TXD", "sb", [this](NativeArgs& args) {
        // Without the check of textureRequested, a script that asks on every frame would keep
        // resetting the countdown and could hold off loading for good.
        if (!IsDictionary(args.Text(0)) || textureRequested) return;
        textureRequested = true;
        textureFramesLeft = kStreamFrames;
    });
    natives.Add("HAS_STREAMED_TXD_LOADED", "s", [this](NativeArgs& args) {
        args.ReturnBool(IsDictionary(args.Text(0)) && textureLoaded);
    });
    // The answer is 0 for another dictionary, for a texture other than kCursorTexture, and until
    // StreamTextures has made the handle.
    natives.Add("GET_TEXTURE_FROM_STREAMED_TXD", "ss", [this](NativeArgs& args) {
        bool found = IsDictionary(args.Text(0)) && textureLoaded &&
                     std::strcmp(args.Text(1), kCursorTexture) == 0;
        args.ReturnInt(found ? cursorTextureHandle : 0);
    });
}

// Each call is one step of the countdown that REQUEST_STREAMED_TXD starts.
void World::StreamTextures() {
    if (!textureRequested || textureLoaded) return;
    // The count drops before the test, so a start of 3 goes to 2, then 1, and loads on the third
    // call.
    if (--textureFramesLeft > 0) return;
    // The flag and the handle are set together, so a script that sees the dictionary loaded can
    // get the handle at once. The flag also ends the countdown, so NewHandle is called once for
    // the texture.
    textureLoaded = true;
    cursorTextureHandle = NewHandle();
}

}  // namespace host
