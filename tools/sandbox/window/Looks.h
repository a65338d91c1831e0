#pragma once
// How the window shows each catalogue model (tools/ModelLooks.h), in SDL's terms, and the
// player's figure and the edited prop's mark.
#include <SDL.h>

#include <array>
#include <cstdint>

#include "editor/ObjectTable.h"
#include "tools/ModelLooks.h"
#include "tools/sandbox/window/View.h"

namespace sandbox::window {

using looks::ModelLook;

inline SDL_Color ColourOf(looks::Rgb rgb) { return {rgb.r, rgb.g, rgb.b, 255}; }

// The catalogue index of a model hash; -1 for a model outside the catalogue.
inline int ModelIndexOf(uint32_t model) {
    for (int i = 0; i < editor::kModelCount; ++i) {
        if (editor::kModelCatalogue[i] == model) return i;
    }
    return -1;
}

inline const ModelLook& LookOf(uint32_t model) { return looks::LookOfIndex(ModelIndexOf(model)); }

// The corners of a look's box standing on the middle of its base at `base`, turned by the
// rotation the quaternion stands for (looks::UnitRotation): bit 0 of the index +x, bit 1 +y (its
// front), bit 2 the top.
inline std::array<Vec3, 8> BoxCorners(Vec3 base, const float quaternion[4], const ModelLook& look) {
    looks::Rotation rotation = looks::UnitRotation(quaternion);
    std::array<Vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        Vec3 local{(i & 1 ? 0.5f : -0.5f) * look.width, (i & 2 ? 0.5f : -0.5f) * look.depth,
                   i & 4 ? look.height : 0.0f};
        corners[i] = base + Rotate(rotation.data(), local);
    }
    return corners;
}

// The player's figure, in a colour no model has (a skin's, away from the models' orange,
// yellow and brown), and the mark of the prop being edited.
inline constexpr looks::Rgb kPlayerColour = {250, 200, 160};
inline constexpr SDL_Color kEditedMark = {255, 255, 255, 255};

}  // namespace sandbox::window
