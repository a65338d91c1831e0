#pragma once
// The map in a corner of the screen: the world from above, turned so that the camera looks up
// the map, centred on the point the camera turns about and scaled to fit every placed prop. It
// shows the ground the camera sees (its view cone), the props by their footprint in their
// model's colour, the edited prop ringed, the anchor, the camera, the player and north; beside
// it a legend names the models' colours by catalogue index, the number the OBJECT row shows.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/World.h"
#include "tools/sandbox/window/Text.h"
#include "tools/sandbox/window/View.h"

namespace sandbox::window {

class MapInset {
public:
    MapInset(SDL_Renderer* renderer, TextPainter& text) : renderer_(renderer), text_(text) {}

    void Draw(const host::World& world, const Projection& view, int32_t editedProp,
              const SDL_Rect& map, const SDL_Rect& legend);

private:
    void DrawLegend(const host::World& world, const SDL_Rect& legend);

    SDL_Renderer* renderer_;
    TextPainter& text_;
    std::vector<SDL_Vertex> vertices_;  // reused from frame to frame
};

}  // namespace sandbox::window
