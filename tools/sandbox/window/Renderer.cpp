/*
 * Paints a frame back to front: the world's pixels, the map inset, the HUD's draw list and last
 * the status lines, so a later layer covers an earlier one. DrawFrame wraps the status lines
 * before it places the map, because their number decides how high the inset stands. The world goes
 * straight into the canvas where that matches the output, else through a streaming texture kept
 * from frame to frame. The layers share one SDL renderer, so DrawHud and DrawStatus set the blend
 * mode they need themselves.
 */
#include "tools/sandbox/window/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/sandbox/window/Paint.h"

namespace sandbox::window {

namespace {

constexpr SDL_Color kStatus{210, 220, 210, 255};
constexpr SDL_Color kStatusBand{14, 18, 16, 255};  // opaque: cheaper than a blended band
constexpr int kStatusLines = 2;                    // the layout keeps room for at least this many
constexpr int kMargin = 8;
constexpr float kMapOfHeight = 0.36f;

// Clamped before the cast, which would otherwise wrap: 300 would come out as 44 instead of 255.
Uint8 Channel(int32_t value) { return static_cast<Uint8>(std::clamp(value, 0, 255)); }

// 1080 gives 22 pixels; heights below 624 end at the lower bound of 12.
int StatusTextHeight(int height) { return std::max(12, height / 48); }
// At a height of 720 the text is 15 high, so two lines take 2 * 19 + 8 = 46 pixels. One line or
// none reserves the same, so the map stays put when a second line comes or goes.
int StatusBandHeight(int height, int lines) {
    return std::max(lines, kStatusLines) * (StatusTextHeight(height) + 4) + 8;
}

// The cursor sprite as an arrow whose tip is the sprite's top-left corner, the cursor point.
void Arrow(SDL_Renderer* renderer, const SDL_FRect& box, SDL_Color colour) {
    SDL_FPoint tip{box.x, box.y};
    SDL_FPoint bottom{box.x, box.y + box.h};
    // A box of 100 by 100 at the origin gives the corners (0, 0), (0, 100) and (72, 72).
    SDL_FPoint side{box.x + box.w * 0.72f, box.y + box.h * 0.72f};
    std::array<SDL_FPoint, 3> arrow = {tip, bottom, side};
    FillPolygon(renderer, arrow, colour);
    // The outline takes the fill's alpha, so a half-transparent cursor does not keep a solid edge.
    Outline(renderer, arrow, {0, 0, 0, colour.a});
}

}  // namespace

InsetLayout InsetLayoutFor(int width, int height, int statusLines) {
    InsetLayout layout;
    int band = StatusBandHeight(height, statusLines);
    // A square, held down by the room above the status band and by a third of the width. For 1280
    // by 720 with two lines the candidates are 259, 720 - 46 - 16 = 658 and 426, so the side is
    // 259.
    int side =
        std::min(static_cast<int>(std::lround(height * kMapOfHeight)), height - band - 2 * kMargin);
    side = std::min(side, width / 3);
    int legendWidth = std::clamp(side / 6, 44, 60);  // "12" and "you" beside their swatches
    // The rectangles are filled in even when the map does not fit, and with many status lines the
    // side can be negative, so a caller checks fits before using them.
    layout.fits = side >= 64;
    layout.map = {kMargin, height - band - kMargin - side, side, side};
    layout.legend = {kMargin + side + 4, layout.map.y, legendWidth, side};
    return layout;
}

// Members are built in the order the header declares them, so text_ exists before map_ is handed
// it.
Renderer::Renderer(SDL_Renderer* renderer, const char* fontFile, SDL_Surface* canvas)
    : renderer_(renderer), canvas_(canvas), text_(renderer, fontFile), map_(renderer, text_) {}

// Only the texture is owned here. The SDL renderer and the canvas are borrowed, and the renderer
// has to outlive this object, whose textures belong to it.
Renderer::~Renderer() {
    if (worldTexture_) SDL_DestroyTexture(worldTexture_);
}

Projection Renderer::ViewOf(const host::World& world, int width, int height) {
    return Projection(EyeOf(world), static_cast<float>(width), static_cast<float>(height));
}

void Renderer::DrawFrame(const host::World& world, const Overlay& overlay) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    // The sizes also stay 0 when the query fails. Returning here skips EndFrame too, so the kept
    // inks survive a frame that drew nothing.
    if (width <= 0 || height <= 0) return;
    Projection view = ViewOf(world, width, height);
    DrawWorld(world, view, overlay.editedProp);
    // Wrapped before the layout is made: a line that breaks in two can raise the band, and the map
    // has to move up with it.
    std::vector<std::string> status = StatusLines(overlay.status, width, height);
    InsetLayout inset = InsetLayoutFor(width, height, static_cast<int>(status.size()));
    if (overlay.map && inset.fits) {
        map_.Draw(world, view, overlay.editedProp, inset.map, inset.legend);
    }
    DrawHud(world.drawList, {0, 0, width, height});
    DrawStatus(status, width, height);
    // Comes after the frame's last text, since inks not drawn since the previous call are
    // destroyed.
    text_.EndFrame();
}

void Renderer::DrawWorld(const host::World& world, const Projection& view, int32_t editedProp) {
    int width = static_cast<int>(view.width()), height = static_cast<int>(view.height());
    // The raster writes 32-bit pixels for the whole output, so a canvas of another format or size
    // falls back to the texture.
    if (canvas_ && canvas_->format->format == SDL_PIXELFORMAT_ARGB8888 && canvas_->w == width &&
        canvas_->h == height) {
        SDL_RenderFlush(renderer_);  // what was drawn before lies under the view
        // SDL gives the pitch in bytes, the raster takes it in pixels: 5120 bytes are a row of
        // 1280.
        Raster raster(static_cast<uint32_t*>(canvas_->pixels), width, height, canvas_->pitch / 4);
        worldView_.Draw(world, view, editedProp, raster);
        return;
    }
    // The size is noted even when creation fails; the null texture then makes the next frame try
    // again.
    if (!worldTexture_ || textureWidth_ != width || textureHeight_ != height) {
        if (worldTexture_) SDL_DestroyTexture(worldTexture_);
        worldTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
        textureWidth_ = width;
        textureHeight_ = height;
        // The view replaces what lies beneath it, whatever alpha the raster leaves in its pixels.
        if (worldTexture_) SDL_SetTextureBlendMode(worldTexture_, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    int pitch = 0;
    // Without pixels to write to, the world turns black and DrawFrame still puts the map, HUD and
    // status over it.
    if (!worldTexture_ || SDL_LockTexture(worldTexture_, nullptr, &pixels, &pitch) != 0) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        return;
    }
    Raster raster(static_cast<uint32_t*>(pixels), width, height, pitch / 4);
    worldView_.Draw(world, view, editedProp, raster);
    // The written pixels reach the texture with the unlock, so the copy has to follow it.
    SDL_UnlockTexture(worldTexture_);
    SDL_RenderCopy(renderer_, worldTexture_, nullptr, nullptr);
}

std::vector<std::string> Renderer::StatusLines(const std::vector<std::string>& lines, int width,
                                               int height) {
    std::vector<std::string> wrapped;
    for (const std::string& line : lines) {
        // Uses the text height DrawStatus draws with; measured at another, lines could run past
        // the margin. An empty line comes back as one empty line and keeps its row.
        std::vector<std::string> parts =
            text_.Wrapped(line, StatusTextHeight(height), width - 2 * kMargin);
        wrapped.insert(wrapped.end(), parts.begin(), parts.end());
    }
    return wrapped;
}

void Renderer::DrawStatus(const std::vector<std::string>& lines, int width, int height) {
    if (lines.empty()) return;
    int textHeight = StatusTextHeight(height);
    int lineHeight = textHeight + 4;
    // Measured up from the bottom edge: at 720 with two lines the text starts at 720 - 38 - 6 =
    // 676 and the band at 672.
    int top = height - static_cast<int>(lines.size()) * lineHeight - 6;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_Rect band{0, top - 4, width, height - top + 4};
    SetColour(renderer_, kStatusBand);
    SDL_RenderFillRect(renderer_, &band);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    TextPainter::Style style;
    style.height = textHeight;
    style.colour = kStatus;
    for (size_t i = 0; i < lines.size(); ++i) {
        text_.Draw(lines[i], float(kMargin), float(top + i * lineHeight), style);
    }
}

void Renderer::DrawHud(const std::vector<host::DrawItem>& items, const SDL_Rect& screen) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // List order is drawing order: a later item covers an earlier one.
    for (const host::DrawItem& item : items) {
        SDL_Color colour{Channel(item.red), Channel(item.green), Channel(item.blue),
                         Channel(item.alpha)};
        // Rects and sprites are placed by their centre.
        SDL_FRect box{screen.x + (item.x - item.width / 2) * screen.w,
                      screen.y + (item.y - item.height / 2) * screen.h, item.width * screen.w,
                      item.height * screen.h};
        switch (item.kind) {
            case host::DrawItem::Kind::Rect:
                SetColour(renderer_, colour);
                SDL_RenderFillRectF(renderer_, &box);
                break;
            case host::DrawItem::Kind::Sprite: Arrow(renderer_, box, colour); break;
            case host::DrawItem::Kind::Text: {
                TextPainter::Style style;
                // A scaleY of 0.2 on a screen 720 high gives 0.2 * 0.125 * 720 = 18 pixels.
                style.height = static_cast<int>(
                    std::lround(item.style.scaleY * kTextHeightPerScale * screen.h));
                // Fonts are opened by height alone, so the horizontal scale becomes a ratio to the
                // vertical one. A scaleY of zero or less takes 1 instead of dividing.
                style.stretch = item.style.scaleY > 0 ? item.style.scaleX / item.style.scaleY : 1;
                style.centred = item.style.centred;
                style.shadow = item.style.dropShadow;
                text_.Draw(item.text, screen.x + item.x * screen.w, screen.y + item.y * screen.h,
                           style);
                break;
            }
        }
    }
}

}  // namespace sandbox::window
