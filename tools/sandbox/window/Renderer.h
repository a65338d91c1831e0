#pragma once
// Draws one host frame onto an SDL renderer: a top-down map of the world as the background and,
// over it, the HUD exactly as the frame's draw list has it. Knows nothing of windows or events,
// so it draws as well into a software surface.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <vector>

#include "host/World.h"

namespace sandbox::window {

// Debian's fonts-dejavu-core puts it here; without it the HUD is drawn without its texts.
inline constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// How high a text of scale 1 stands, in screen heights: at the editor's 0.2 a label fills the
// middle half of its menu row, as in the game.
inline constexpr float kTextHeightPerScale = 0.125f;

// The part of the world the map shows: centred on a point, so many world units high.
struct MapView {
    float centreX = 0.0f, centreY = 0.0f;
    float span = 24.0f;
};

class Renderer {
public:
    // `fontFile` may be null or missing: then no text is drawn, everything else is.
    Renderer(SDL_Renderer* renderer, const char* fontFile);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool drawsText() const { return !fontFile_.empty(); }

    // The whole output: the map around the camera's anchor, the HUD over it, and a status line
    // of the sandbox's own at the bottom (empty: none).
    void DrawFrame(const host::World& world, const std::string& status = {});
    void DrawMap(const host::World& world, const MapView& view, const SDL_Rect& area);
    // `screen` is the host's whole screen: 0..1 in both directions map onto it.
    void DrawHud(const std::vector<host::DrawItem>& items, const SDL_Rect& screen);

    // Centred on the active camera's anchor, else on the player.
    static MapView ViewOf(const host::World& world);

private:
    // A text's top-left (or, centred, top-middle) at x, y in pixels, `height` pixels high.
    void DrawText(const std::string& text, float x, float y, int height, float stretch,
                  bool centred, bool shadow, SDL_Color colour);
    TTF_Font* FontOfHeight(int height);

    SDL_Renderer* renderer_;
    std::string fontFile_;  // empty when there is no usable font
    bool ttfStarted_ = false;
    std::map<int, TTF_Font*> fonts_;  // by pixel height, opened when first needed
};

}  // namespace sandbox::window
