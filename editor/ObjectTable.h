#pragma once
// The props the editor has placed, and the models it can place.
#include <array>
#include <cstdint>

namespace editor {

inline constexpr int kModelCount = 13;
inline constexpr std::array<uint32_t, kModelCount> kModelCatalogue = {
    0x64E8A2AB, 0xB11224A5, 0x9096996C, 0x571180C8, 0x5B76857D, 0x3FF006F5, 0x3BF5F0E5,
    0x6A299B19, 0x40433D8B, 0x4F9981BE, 0xA2691108, 0xAC2F3ABC, 0xA7579118,
};

// Whether a model index names a catalogue entry.
inline bool InCatalogue(int32_t model) { return model >= 0 && model < kModelCount; }

inline constexpr int kTableRows = 100;

// Every placed prop gets this health, spawned or loaded.
inline constexpr float kPropHealth = 931.0f;

struct Placement {
    int32_t modelIndex;
    int32_t roomKey;
};

// Position x, y, z then rotation quaternion x, y, z, w.
struct Transform {
    float position[3];
    float rotation[4];
};

// One placed prop as the save file stores it: 36 bytes, no padding.
struct PlacementRecord {
    Placement placement;
    Transform transform;
};
static_assert(sizeof(PlacementRecord) == 36);

}  // namespace editor
