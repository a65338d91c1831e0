#pragma once
// The simulated world behind the natives: props, cameras, one player, rooms, a ground that is not
// flat, a streamed texture dictionary, the screen's draw list, sounds and the HUD switches.
//
// Conventions of this host:
//  - z is up; the ground height is GroundHeight(x, y).
//  - A camera's rotation (GET_CAM_ROT) is derived from where it really looks, in degrees:
//    x is the pitch (positive looking up), y the roll (always 0), z the heading, measured
//    counter-clockwise from +Y: heading 0 looks along +Y, heading 90 along -X, 180 along -Y,
//    -90 along +X; for a look direction (dx, dy, dz) heading = atan2(-dx, dy) and
//    pitch = atan2(dz, |(dx, dy)|), heading in (-180, 180]. So "forward" for a heading h is
//    (-sin h, cos h) and "right" is (cos h, sin h), as the editor's pan and move expect.
//    A camera pointed at no live prop (or at its own position) reports (0, 0, 0).
//  - Handles of props, cameras and textures come from one counter that starts at 1 and is never
//    reused; a deleted prop's handle names nothing. Network ids come from their own counter
//    (kFirstNetworkId on), so a handle passed where a network id belongs names nothing.
//  - The player's id, index and character handle are distinct values, so passing one where
//    another belongs is noticed; the player stands on the ground.
//  - A call whose handle, network id, player id, index or character names nothing does
//    nothing: out-values and the result word stay as the caller left them. The texture natives
//    answer false or 0 for a dictionary or texture they do not have.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/Input.h"
#include "host/NativeRegistry.h"

namespace host {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Prop {
    int32_t handle = 0;
    uint32_t model = 0;
    bool createdWithFlag = false;  // CREATE_OBJECT's last argument
    Vec3 position;
    float quaternion[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
    float health = 1000.0f;
    bool invincible = false;
    bool frozen = false;
    bool dynamic = true;
    bool visible = true;
    int32_t roomKey = 0;  // 0: outside every interior room
    int32_t networkId = 0;
    bool existsOnAllMachines = false;
    bool canMigrate = true;
};

// A prop the editor placed (spawned, cloned or loaded), as opposed to its camera anchor: the
// editor creates those with CREATE_OBJECT's last argument true.
inline bool IsPlacedProp(const Prop& prop) { return prop.createdWithFlag; }

struct Camera {
    int32_t handle = 0;
    int32_t type = 0;
    Vec3 position;
    int32_t attachedTo = 0;  // prop handle, 0 for none
    int32_t pointedAt = 0;   // prop handle, 0 for none
    Vec3 attachOffset;
    float fov = 45.0f;
    bool active = false;
    bool propagate = false;
};

struct Player {
    int32_t id = 0;
    int32_t index = 0;
    int32_t character = 0;  // character handle
    Vec3 position;
    int32_t roomKey = 0;
    bool control = true;
    int32_t networkControl[2] = {1, 1};  // SET_PLAYER_CONTROL_FOR_NETWORK's two values
};

// Text settings in force when a text was drawn; each text consumes them (they reset after it).
struct TextStyle {
    float scaleX = 1.0f, scaleY = 1.0f;
    bool centred = false;
    bool dropShadow = false;
};

struct DrawItem {
    enum class Kind { Rect, Text, Sprite } kind;
    float x = 0, y = 0, width = 0, height = 0, rotation = 0;
    int32_t red = 0, green = 0, blue = 0, alpha = 0;
    std::string text;  // Text: the literal string or the number as text
    // Text: the text-table key it was drawn with ("STRING", "NUMBER"), kept for the life of the
    // process (KeptName), so an item copies no key.
    std::string_view textKey;
    TextStyle style;      // Text only
    int32_t texture = 0;  // Sprite only
};

class World {
public:
    explicit World(Input& input);
    void RegisterNatives(NativeRegistry& natives);
    // Starts a frame: clears the draw list and the pending text settings, lets the texture
    // dictionary stream on.
    void BeginFrame();

    float GroundHeight(float x, float y) const;
    // The camera's rotation in degrees (pitch, roll, heading), from where it really looks.
    Vec3 CameraRotation(const Camera& camera) const;
    // Where a camera is: its attachment point plus offset when attached, else its position.
    Vec3 CameraPosition(const Camera& camera) const;

    Prop* FindProp(int32_t handle);
    Camera* FindCamera(int32_t handle);
    Prop* FindPropByNetworkId(int32_t networkId);
    const Prop* FindProp(int32_t handle) const;
    // The placed props (IsPlacedProp), by handle.
    std::vector<const Prop*> PlacedProps() const {
        std::vector<const Prop*> placed;
        for (const auto& [handle, prop] : props) {
            if (IsPlacedProp(prop)) placed.push_back(&prop);
        }
        return placed;
    }

    static constexpr int32_t kFirstNetworkId = 0x4E01;
    static constexpr const char* kTextureDictionary = "network";
    static constexpr const char* kCursorTexture = "MOUSECURSOR";

    std::map<int32_t, Prop> props;      // live props by handle
    std::map<int32_t, Camera> cameras;  // live cameras by handle
    Player player;
    bool ranked = false;
    bool hudShown = true;
    bool radarShown = true;
    bool scriptedCamerasActive = false;
    int fadeInRequests = 0;
    int32_t lastFadeInDuration = 0;

    // The "network" texture dictionary: loaded kStreamFrames frames after its request.
    static constexpr int kStreamFrames = 3;
    bool textureRequested = false;
    int textureFramesLeft = 0;
    bool textureLoaded = false;
    int32_t cursorTextureHandle = 0;

    std::vector<DrawItem> drawList;   // this frame's
    std::vector<std::string> sounds;  // every front-end sound played
    TextStyle pendingStyle;           // settings for the next text

private:
    int32_t NewHandle() { return nextHandle_++; }
    // One group of natives each, registered by area.
    void RegisterPropNatives(NativeRegistry& natives);
    void RegisterCameraNatives(NativeRegistry& natives);
    void RegisterPlayerNatives(NativeRegistry& natives);
    void RegisterScreenNatives(NativeRegistry& natives);
    void RegisterStreamingNatives(NativeRegistry& natives);
    // Appends an item of the kind to this frame's draw list.
    DrawItem& NewItem(DrawItem::Kind kind);
    // Appends a text with the pending settings, which then reset.
    DrawItem& NewText(float x, float y, const char* key, const char* text);
    void StreamTextures();

    Input& input_;
    int32_t nextHandle_ = 1;
    // The prop each network id was issued to, by id from kFirstNetworkId on; the next id is the
    // next index. The prop may be gone since.
    std::vector<int32_t> networkIdHolders_;
};

}  // namespace host
