#pragma once
// How the window shows each catalogue model: the host knows a model only by its hash, so the
// sandbox gives every one a colour of its own and a box of its own size. The map's legend, the
// camera's view and the map all take them from here.
#include <SDL.h>

#include <array>
#include <cstdint>

#include "editor/ObjectTable.h"

namespace sandbox::window {

struct ModelLook {
    SDL_Color colour;
    // In world units along the prop's own axes: x across, y its front, z up from its position,
    // which is the middle of its base.
    float width, depth, height;
};

inline constexpr std::array<ModelLook, editor::kModelCount> kModelLooks = {{
    {{230, 80, 70, 255}, 1.6f, 0.8f, 0.8f},
    {{240, 150, 50, 255}, 1.0f, 1.0f, 1.0f},
    {{230, 220, 70, 255}, 2.0f, 0.5f, 1.0f},
    {{140, 220, 70, 255}, 0.4f, 0.4f, 2.0f},
    {{60, 200, 120, 255}, 1.2f, 1.2f, 0.5f},
    {{60, 210, 210, 255}, 3.0f, 0.3f, 1.2f},
    {{70, 150, 240, 255}, 0.8f, 0.8f, 1.6f},
    {{120, 100, 240, 255}, 2.0f, 2.0f, 0.2f},
    {{190, 90, 230, 255}, 1.0f, 0.6f, 0.6f},
    {{240, 90, 180, 255}, 0.6f, 0.6f, 0.9f},
    {{170, 120, 80, 255}, 1.4f, 0.9f, 1.1f},
    {{200, 200, 200, 255}, 2.4f, 1.2f, 1.4f},
    {{120, 160, 120, 255}, 0.9f, 0.9f, 0.3f},
}};
// A model outside the catalogue.
inline constexpr ModelLook kUnknownLook = {{128, 128, 128, 255}, 1.0f, 1.0f, 1.0f};

// The catalogue index of a model hash; -1 for a model outside the catalogue.
inline int ModelIndexOf(uint32_t model) {
    for (int i = 0; i < editor::kModelCount; ++i) {
        if (editor::kModelCatalogue[i] == model) return i;
    }
    return -1;
}

inline const ModelLook& LookOf(uint32_t model) {
    int index = ModelIndexOf(model);
    return index < 0 ? kUnknownLook : kModelLooks[index];
}

// The player's figure and the mark of the prop being edited.
inline constexpr SDL_Color kPlayerColour = {235, 200, 60, 255};
inline constexpr SDL_Color kEditedMark = {255, 255, 255, 255};

}  // namespace sandbox::window
