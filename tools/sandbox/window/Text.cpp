/*
 * Draws and measures text through two caches: fonts by pixel height, and inks, the rendered
 * textures, by height and text. Draw marks the ink it uses, and EndFrame destroys those left
 * unmarked, so it has to be called once a frame is complete. Wrapped needs no ink: it measures
 * with the font alone and tries ever weaker kinds of break. Without a usable font, drawing does
 * nothing and widths are 0.
 */
#include "tools/sandbox/window/Text.h"

#include <algorithm>

namespace sandbox::window {

namespace {

// A bound on the inks kept, for a painter whose frames never end or a frame of very many texts:
// past it the cache starts again.
constexpr size_t kMaxInks = 512;
constexpr SDL_Color kShadow = {0, 0, 0, 255};
// Where a line breaks, best first.
constexpr const char* kBreaks[] = {"  |  ", "  ", " "};

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    for (size_t at = 0;;) {
        size_t next = text.find(separator, at);
        // For the last piece next is npos, and the count npos - at still reaches past the end, so
        // substr takes the rest.
        pieces.push_back(text.substr(at, next - at));
        if (next == std::string::npos) return pieces;
        at = next + separator.size();
    }
}

// Greedy: as many pieces on a line as fit; a piece too wide for a line of its own is broken at
// the next kind of break.
template <typename Fits>
std::vector<std::string> Wrap(const std::string& text, const Fits& fits, size_t breakAt) {
    // Once the kinds of break run out, the text is returned as it stands, however wide.
    if (breakAt == std::size(kBreaks) || fits(text)) return {text};
    const std::string separator = kBreaks[breakAt];
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : Split(text, separator)) {
        // An empty line takes no separator, so one that would lead a line is dropped.
        std::string longer = line.empty() ? piece : line + separator + piece;
        if (fits(longer)) {
            line = longer;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        // With room for 7 characters, "aa bb  cccc dddd" first splits at the double space: "aa bb"
        // fits, "cccc dddd" does not and is broken again at its single space, which makes three
        // lines.
        std::vector<std::string> broken = Wrap(piece, fits, breakAt + 1);
        // The last part stays open so that the next piece may still join it. Wrap never returns an
        // empty list, so end() - 1 and back() are valid.
        lines.insert(lines.end(), broken.begin(), broken.end() - 1);
        line = broken.back();
    }
    lines.push_back(line);
    return lines;
}

}  // namespace

TextPainter::TextPainter(SDL_Renderer* renderer, const char* fontFile) : renderer_(renderer) {
    if (!fontFile || TTF_Init() != 0) return;
    // Set before the font is tried, so the destructor balances TTF_Init even when the font does
    // not open.
    ttfStarted_ = true;
    fontFile_ = fontFile;
    // Opening one size up front tests the file. Clearing the name makes works() false and stops
    // later attempts to open it.
    if (!FontOfHeight(16)) fontFile_.clear();
}

TextPainter::~TextPainter() {
    // Textures go while the renderer still exists, and the fonts are closed before TTF_Quit ends
    // the library.
    for (auto& [key, ink] : inks_) SDL_DestroyTexture(ink.texture);
    for (auto& [height, font] : fonts_) TTF_CloseFont(font);
    if (ttfStarted_) TTF_Quit();
}

TTF_Font* TextPainter::FontOfHeight(int height) {
    if (fontFile_.empty()) return nullptr;
    height = std::max(height, 4);
    auto found = fonts_.find(height);
    if (found != fonts_.end()) return found->second;
    TTF_Font* font = TTF_OpenFont(fontFile_.c_str(), height);
    // A failed opening is not remembered, so the next call for this height tries again.
    if (font) fonts_[height] = font;
    return font;
}

const TextPainter::Ink* TextPainter::InkOf(const std::string& text, int height) {
    auto key = std::make_pair(height, text);
    auto found = inks_.find(key);
    if (found != inks_.end()) {
        found->second.used = true;
        return &found->second;
    }
    TTF_Font* font = text.empty() ? nullptr : FontOfHeight(height);
    if (!font) return nullptr;
    // Rendered in white, so Draw can tint the same texture to any colour and the key needs no
    // colour.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), {255, 255, 255, 255});
    if (!surface) return nullptr;
    Ink ink{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (!ink.texture) return nullptr;
    SDL_SetTextureBlendMode(ink.texture, SDL_BLENDMODE_BLEND);
    // Emptying the cache also ends inks handed out earlier in the frame: a pointer from InkOf is
    // good only until the next call or EndFrame.
    if (inks_.size() >= kMaxInks) {
        for (auto& [old, kept] : inks_) SDL_DestroyTexture(kept.texture);
        inks_.clear();
    }
    return &inks_.emplace(std::move(key), ink).first->second;
}

void TextPainter::Draw(const std::string& text, float x, float y, const Style& style) {
    const Ink* ink = InkOf(text, style.height);
    if (!ink) return;
    float width = ink->width * style.stretch;
    SDL_FRect where{style.centred ? x - width / 2 : x, y, width, static_cast<float>(ink->height)};
    if (style.shadow) {
        // A fourteenth of the height, at least one pixel: text 28 high has its shadow 2 pixels
        // off.
        float offset = std::max(1.0f, style.height / 14.0f);
        SDL_FRect behind{where.x + offset, where.y + offset, where.w, where.h};
        SDL_SetTextureColorMod(ink->texture, kShadow.r, kShadow.g, kShadow.b);
        SDL_SetTextureAlphaMod(ink->texture, style.colour.a);
        SDL_RenderCopyF(renderer_, ink->texture, nullptr, &behind);
    }
    // The colour and alpha stay set on the shared texture, so they are set anew for each copy.
    SDL_SetTextureColorMod(ink->texture, style.colour.r, style.colour.g, style.colour.b);
    SDL_SetTextureAlphaMod(ink->texture, style.colour.a);
    SDL_RenderCopyF(renderer_, ink->texture, nullptr, &where);
}

int TextPainter::Width(const std::string& text, int height) {
    TTF_Font* font = text.empty() ? nullptr : FontOfHeight(height);
    int width = 0;
    // A width of 0 on failure also means that, without a font, Wrapped finds a text to fit and
    // leaves it whole.
    if (!font || TTF_SizeUTF8(font, text.c_str(), &width, nullptr) != 0) return 0;
    return width;
}

std::vector<std::string> TextPainter::Wrapped(const std::string& text, int height, int width) {
    return Wrap(
        text, [&](const std::string& line) { return Width(line, height) <= width; }, 0);
}

void TextPainter::EndFrame() {
    // An ink last drawn in frame 5 loses its mark at the end of that frame and is destroyed at the
    // end of frame 6.
    for (auto it = inks_.begin(); it != inks_.end();) {
        if (it->second.used) {
            it->second.used = false;
            ++it;
        } else {
            SDL_DestroyTexture(it->second.texture);
            it = inks_.erase(it);
        }
    }
}

}  // namespace sandbox::window
