#pragma once
// How the window shows each catalogue model (tools/ModelLooks.h), in SDL's terms, and the
// player's figure and the edited prop's mark.
#include <SDL.h>

#include <cstdint>

#include "editor/ObjectTable.h"
#include "tools/ModelLooks.h"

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

// The player's figure, in a colour no model has (a skin's, away from the models' orange,
// yellow and brown), and the mark of the prop being edited.
inline constexpr looks::Rgb kPlayerColour = {250, 200, 160};
inline constexpr SDL_Color kEditedMark = {255, 255, 255, 255};

}  // namespace sandbox::window
