#pragma once
// Texts onto an SDL renderer in one TrueType font. A text's ink is rendered once per size and
// kept as a texture while frames keep drawing it, so a HUD that shows the same labels every
// frame costs a copy each.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sandbox::window {

// Debian's fonts-dejavu-core puts it here; without it the HUD is drawn without its texts.
inline constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextPainter {
public:
    // `fontFile` may be null or missing: then no text is drawn.
    TextPainter(SDL_Renderer* renderer, const char* fontFile);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    bool works() const { return !fontFile_.empty(); }

    struct Style {
        int height = 12;       // pixels
        float stretch = 1.0f;  // width over the font's own
        bool centred = false;  // x is the middle, not the left
        bool shadow = false;
        SDL_Color colour = {255, 255, 255, 255};
    };
    // A text's top left (or, centred, its top middle) at x, y in pixels.
    void Draw(const std::string& text, float x, float y, const Style& style);
    // How wide the text stands at that height, in pixels; 0 without a font.
    int Width(const std::string& text, int height);
    // The text in lines no wider than `width` at that height, broken where it breaks best: at
    // a "  |  " between its parts, else between groups of words ("  "), else between words. A
    // word wider than the whole width stands alone on its line.
    std::vector<std::string> Wrapped(const std::string& text, int height, int width);
    // The frame is drawn: the inks it did not use are let go, so a text that changes every
    // frame (a frame counter) does not pile up beside the labels that stay.
    void EndFrame();

private:
    struct Ink {
        SDL_Texture* texture;
        int width, height;
        bool used = true;  // since the last EndFrame
    };
    const Ink* InkOf(const std::string& text, int height);
    TTF_Font* FontOfHeight(int height);

    SDL_Renderer* renderer_;
    std::string fontFile_;  // empty when there is no usable font
    bool ttfStarted_ = false;
    std::map<int, TTF_Font*> fonts_;                   // by pixel height, opened when first needed
    std::map<std::pair<int, std::string>, Ink> inks_;  // by height and text
};

}  // namespace sandbox::window
