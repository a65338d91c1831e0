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

// World x, y onto the map's pixels: the view's heading points up.
struct MapTransform {
    Vec3 centre;               // the world point at the map's middle
    float headingRadians = 0;  // of the camera
    float pixelsPerUnit = 1;
    SDL_FPoint middle{};

    SDL_FPoint operator()(float x, float y) const;
};

class MapInset {
public:
    MapInset(SDL_Renderer* renderer, TextPainter& text) : renderer_(renderer), text_(text) {}

    // How the map shows this world in this area.
    static MapTransform TransformFor(const host::World& world, const Eye& eye, const SDL_Rect& map);
    void Draw(const host::World& world, const Projection& view, int32_t editedProp,
              const SDL_Rect& map, const SDL_Rect& legend);

private:
    void DrawGrid(const MapTransform& to, const SDL_Rect& map);
    void DrawViewCone(const MapTransform& to, const Projection& view, float groundHeight,
                      float reach);
    void DrawLegend(const host::World& world, const SDL_Rect& legend);

    SDL_Renderer* renderer_;
    TextPainter& text_;
    std::vector<SDL_Vertex> vertices_;  // reused from frame to frame
};

}  // namespace sandbox::window
