#pragma once
// Draws one host frame onto an SDL renderer as a player would see it: the camera's view of the
// world, the map inset, over them the HUD exactly as the frame's draw list has it, and the
// sandbox's own status lines at the bottom. Knows nothing of windows or events, so it draws as
// well into a software surface.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/World.h"
#include "tools/sandbox/window/MapInset.h"
#include "tools/sandbox/window/Text.h"
#include "tools/sandbox/window/View.h"
#include "tools/sandbox/window/WorldView.h"

namespace sandbox::window {

// How high a text of scale 1 stands, in screen heights: at the editor's 0.2 a label fills the
// middle half of its menu row, as in the game.
inline constexpr float kTextHeightPerScale = 0.125f;

// What the sandbox adds to a frame beside the world and its HUD.
struct Overlay {
    int32_t editedProp = 0;           // the prop being edited (EditedPropTracker); 0: none known
    bool map = true;                  // the map inset and its legend
    std::vector<std::string> status;  // lines at the bottom of the screen, top one first
};

// Where the map inset and its legend stand on a screen of this size: the bottom left corner,
// above the status lines, clear of the counter, the menu column and the centre label.
struct InsetLayout {
    SDL_Rect map, legend;
    bool fits = true;  // false: the screen is too small for a map
};
InsetLayout InsetLayoutFor(int width, int height, int statusLines = 2);

class Renderer {
public:
    // `fontFile` may be null or missing: then no text is drawn, everything else is. With
    // `canvas`, the surface a software renderer draws into (Canvas), the camera's view is
    // painted straight into its pixels; else into a texture that is then copied.
    Renderer(SDL_Renderer* renderer, const char* fontFile, SDL_Surface* canvas = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool drawsText() const { return text_.works(); }

    // The whole output.
    void DrawFrame(const host::World& world, const Overlay& overlay = {});
    // `screen` is the host's whole screen: 0..1 in both directions map onto it.
    void DrawHud(const std::vector<host::DrawItem>& items, const SDL_Rect& screen);

    // The eye's projection onto an output of this size.
    static Projection ViewOf(const host::World& world, int width, int height);

private:
    // Each line wrapped to the screen's width: what DrawStatus shows.
    std::vector<std::string> StatusLines(const std::vector<std::string>& lines, int width,
                                         int height);
    void DrawStatus(const std::vector<std::string>& lines, int width, int height);
    void DrawWorld(const host::World& world, const Projection& view, int32_t editedProp);

    SDL_Renderer* renderer_;
    SDL_Surface* canvas_;
    SDL_Texture* worldTexture_ = nullptr;  // without a canvas, of the output's size
    int textureWidth_ = 0, textureHeight_ = 0;
    TextPainter text_;
    WorldView worldView_;
    MapInset map_;
};

}  // namespace sandbox::window
