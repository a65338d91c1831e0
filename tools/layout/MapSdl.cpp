// The map drawn with SDL on a software surface, its texts with SDL_ttf, saved as PNG with
// SDL_image into memory: the file itself is written whole, like every file the tool writes.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstring>
#include <map>

#include "tools/layout/FloatText.h"
#include "tools/layout/Map.h"
#include "tools/layout/Report.h"
#include "tools/layout/Rotation.h"
#include "tools/sandbox/window/Looks.h"
#include "tools/sandbox/window/Paint.h"
#include "tools/sandbox/window/Text.h"

namespace layout {

// Null tells the `map` command, which hands this to WritePicture, that this build can draw.
const char* const kNoMapReason = nullptr;

namespace {

using sandbox::window::ColourOf;

constexpr SDL_Color kPanel{22, 26, 24, 255};
constexpr SDL_Color kGrid{48, 62, 52, 255};
constexpr SDL_Color kOutline{10, 12, 10, 255};
constexpr SDL_Color kText{235, 235, 235, 255};
constexpr SDL_Color kQuietText{170, 180, 170, 255};
// The ground ends at 80 + 656 = 736, which leaves 16 pixels before the legend.
constexpr int kLegendLeft = 752;
constexpr int kTextPixels = 15;
constexpr int kTitlePixels = 18;
constexpr int kLabelPixels = 12;
constexpr int kLabelGap = 6;  // between the ground's edge and a label

// %g gives up to six significant digits without trailing zeros: 0.5, 20, and 1e+06 for a million.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A stream into a growing byte buffer, for SDL_image's PNG writer.
struct MemoryStream {
    // A reference, so the string must outlive the stream.
    std::string& bytes;
    Sint64 position = 0;

    static MemoryStream& Of(SDL_RWops* rw) {
        return *static_cast<MemoryStream*>(rw->hidden.unknown.data1);
    }
};

// The stream's state and the SDL_RWops are both released by the close callback, while the bytes
// stay the caller's. Null when SDL cannot allocate the SDL_RWops; no state has been made by then.
SDL_RWops* OpenMemoryStream(std::string& bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new MemoryStream{bytes};
    rw->size = [](SDL_RWops* rw) -> Sint64 {
        return static_cast<Sint64>(MemoryStream::Of(rw).bytes.size());
    };
    // Moving past the end is allowed and does not grow the buffer; a later write fills the gap
    // with zeros. A target before the start returns -1 and leaves the position alone.
    rw->seek = [](SDL_RWops* rw, Sint64 offset, int whence) -> Sint64 {
        MemoryStream& stream = MemoryStream::Of(rw);
        Sint64 base = whence == RW_SEEK_SET   ? 0
                      : whence == RW_SEEK_CUR ? stream.position
                                              : static_cast<Sint64>(stream.bytes.size());
        if (base + offset < 0) return -1;
        return stream.position = base + offset;
    };
    // The stream is for writing; a read reports zero objects.
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    // Writes at the position, which a seek may have put inside the data, and grows the buffer only
    // as far as needed: 8 bytes at position 4 of a 10-byte buffer overwrite six and extend it to
    // 12. The result counts objects, not bytes, as SDL expects.
    rw->write = [](SDL_RWops* rw, const void* from, size_t size, size_t count) -> size_t {
        MemoryStream& stream = MemoryStream::Of(rw);
        size_t length = size * count;
        size_t end = static_cast<size_t>(stream.position) + length;
        if (end > stream.bytes.size()) stream.bytes.resize(end);
        if (length > 0) std::memcpy(stream.bytes.data() + stream.position, from, length);
        stream.position = static_cast<Sint64>(end);
        return count;
    };
    // The state is deleted first because it is found through `rw`, which is gone after SDL_FreeRW.
    rw->close = [](SDL_RWops* rw) -> int {
        delete &MemoryStream::Of(rw);
        SDL_FreeRW(rw);
        return 0;
    };
    return rw;
}

// Owns the surface, its renderer and the fonts for one picture. Check ready() first, then call
// Draw, then SavePng, which encodes whatever the surface holds.
class Picture {
public:
    Picture() {
        surface_ =
            SDL_CreateRGBSurfaceWithFormat(0, kMapWidth, kMapHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        // The software renderer draws straight into the surface's pixels, so nothing has to be
        // read back before the PNG is written.
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        // Without the font the picture is drawn without its texts.
        if (TTF_Init() == 0) {
            ttfStarted_ = true;
            // Each font may be null on its own; TextWidth and Text check for that.
            font_ = TTF_OpenFont(sandbox::window::kSystemFont, kTextPixels);
            titleFont_ = TTF_OpenFont(sandbox::window::kSystemFont, kTitlePixels);
            labelFont_ = TTF_OpenFont(sandbox::window::kSystemFont, kLabelPixels);
        }
    }
    ~Picture() {
        // Fonts are closed before TTF_Quit shuts their library down, and the renderer goes before
        // the surface it draws on. The checks let a half-built picture be destroyed.
        if (font_) TTF_CloseFont(font_);
        if (titleFont_) TTF_CloseFont(titleFont_);
        if (labelFont_) TTF_CloseFont(labelFont_);
        if (ttfStarted_) TTF_Quit();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    // A copy would release the same handles a second time.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The renderer is created only when there is a surface, so this one check covers both.
    bool ready() const { return renderer_ != nullptr; }

    void Draw(const std::string& title, const MapContent& content) {
        MapFrame frame = FrameOf(content.props);
        Fill({0, 0, kMapWidth, kMapHeight}, kPanel);
        SDL_Rect ground{frame.left, frame.top, frame.size, frame.size};
        Fill(ground, ColourOf(kGroundColour));
        // Footprints and heading lines may reach past the ground's edge; the clip keeps them off
        // the labels and the legend.
        SDL_RenderSetClipRect(renderer_, &ground);
        DrawGrid(frame);
        // An ordered map, so the legend's rows run by rising model index.
        std::map<int, int> counts;
        for (const editor::PlacementRecord& prop : content.props) {
            DrawProp(frame, prop);
            ++counts[prop.placement.modelIndex];
        }
        // The clip must go before the texts are drawn, since they lie outside the ground.
        SDL_RenderSetClipRect(renderer_, nullptr);
        DrawGridLabels(frame);
        Text(titleFont_, title + ": " + Counted(content.props.size(), "prop", "props"), frame.left,
             14, kText);
        int y = DrawLegend(frame, counts, content);
        DrawScaleBar(frame, y + 28);
        // SDL may queue drawing commands; without the flush, SavePng could encode a surface that
        // lacks the last of them.
        SDL_RenderFlush(renderer_);
    }

    bool SavePng(std::string& png) {
        // The 1 asks SDL_image to close the stream when it is done, which runs the close callback
        // and frees the stream's state.
        SDL_RWops* stream = OpenMemoryStream(png);
        return stream && IMG_SavePNG_RW(surface_, stream, 1) == 0;
    }

private:
    void Colour(SDL_Color colour) {
        SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
    }
    void Fill(const SDL_Rect& box, SDL_Color colour) {
        Colour(colour);
        SDL_RenderFillRect(renderer_, &box);
    }

    void DrawGrid(const MapFrame& frame) {
        Colour(kGrid);
        for (const GridLine& line : GridLines(frame, 0)) {
            int px = static_cast<int>(std::lround(line.pixel));
            // Both ends of an SDL line are drawn, hence the - 1: the last row of the ground is 48
            // + 656 - 1 = 703.
            SDL_RenderDrawLine(renderer_, px, frame.top, px, frame.top + frame.size - 1);
        }
        for (const GridLine& line : GridLines(frame, 1)) {
            int py = static_cast<int>(std::lround(line.pixel));
            SDL_RenderDrawLine(renderer_, frame.left, py, frame.left + frame.size - 1, py);
        }
    }

    // Each line's coordinate outside the ground: x below it, y to its left.
    void DrawGridLabels(const MapFrame& frame) {
        for (const GridLine& line : GridLines(frame, 0)) {
            int width = TextWidth(labelFont_, line.label);
            Text(labelFont_, line.label, static_cast<int>(std::lround(line.pixel)) - width / 2,
                 frame.top + frame.size + kLabelGap / 2, kQuietText);
        }
        for (const GridLine& line : GridLines(frame, 1)) {
            int width = TextWidth(labelFont_, line.label);
            // Set flush right: a label 30 pixels wide starts at 80 - 6 - 30 = 44. Raising it by
            // two thirds of the font size, 8 pixels, brings its middle near the line.
            Text(labelFont_, line.label, frame.left - kLabelGap - width,
                 static_cast<int>(std::lround(line.pixel)) - kLabelPixels * 2 / 3, kQuietText);
        }
    }

    // The model's footprint in its colour, outlined, and a line from the prop's position towards
    // where it faces; a prop too small to see at this scale still shows as a dot.
    void DrawProp(const MapFrame& frame, const editor::PlacementRecord& prop) {
        SDL_Color colour = ColourOf(ModelColour(prop.placement.modelIndex));
        std::array<SDL_FPoint, 4> corners;
        std::array<looks::Point, 4> footprint = MapFootprint(prop);
        for (size_t i = 0; i < corners.size(); ++i) {
            corners[i] = {static_cast<float>(frame.PixelX(footprint[i].x)),
                          static_cast<float>(frame.PixelY(footprint[i].y))};
        }
        sandbox::window::FillPolygon(renderer_, corners, colour);
        sandbox::window::Outline(renderer_, corners, kOutline);
        const float* position = prop.transform.position;
        int x = static_cast<int>(std::lround(frame.PixelX(position[0])));
        int y = static_cast<int>(std::lround(frame.PixelY(position[1])));
        // A box of three pixels around the position, from x - 1 to x + 1, drawn after the outline
        // so that the outline cannot hide it.
        Fill({x - kLeastPropPixels / 2, y - kLeastPropPixels / 2, kLeastPropPixels,
              kLeastPropPixels},
             colour);
        double dx, dy;
        // dx and dy are read only when this returns true; otherwise the prop gets no heading line.
        if (GroundHeading(prop.transform.rotation, dx, dy)) {
            Colour(colour);
            int endX = x + static_cast<int>(std::lround(dx * kHeadingPixels));
            // Subtracted because pixels count downwards while +y is up: a heading of dx 0, dy 1
            // ends 16 pixels above the position.
            int endY = y - static_cast<int>(std::lround(dy * kHeadingPixels));
            bool steep = std::fabs(dy) > std::fabs(dx);
            SDL_RenderDrawLine(renderer_, x, y, endX, endY);
            // A second line one pixel beside the first makes it two pixels thick. The bool counts
            // as 0 or 1: a steep line is shifted sideways, a flat one downwards.
            SDL_RenderDrawLine(renderer_, x + steep, y + !steep, endX + steep, endY + !steep);
        }
    }

    void DrawScaleBar(const MapFrame& frame, int top) {
        double step = GridStep(frame);
        // The bar is one grid step long. At the least span of 20 units the scale is 32.8 pixels
        // per unit and the step 2, which gives 66 pixels.
        int length = static_cast<int>(std::lround(step * frame.pixelsPerUnit));
        int left = kLegendLeft, base = top + 26;
        Text(font_, Number(step) + (step == 1 ? " unit" : " units"), left, top, kText);
        Fill({left, base, length, 3}, kText);
        // The end marks run from base - 6 to base + 2, so their feet are level with the
        // three-pixel bar.
        Fill({left, base - 6, 2, 9}, kText);
        Fill({left + length - 2, base - 6, 2, 9}, kText);
    }

    // The legend's rows; returns where it ends.
    int DrawLegend(const MapFrame& frame, const std::map<int, int>& counts,
                   const MapContent& content) {
        int y = frame.top;
        Text(font_, "model   hash          props", kLegendLeft, y, kQuietText);
        y += 26;
        for (const auto& [model, count] : counts) {
            Fill({kLegendLeft, y + 2, 14, 14}, ColourOf(ModelColour(model)));
            Text(font_, std::to_string(model), kLegendLeft + 22, y, kText);
            // Indexes the catalogue directly, so the props counted must have model indices inside
            // it.
            Text(font_, HexWord(editor::kModelCatalogue[model]), kLegendLeft + 64, y, kText);
            Text(font_, std::to_string(count), kLegendLeft + 184, y, kText);
            y += 24;
        }
        y += 16;
        Text(font_, "A prop shows as its footprint;", kLegendLeft, y, kQuietText);
        y += 22;
        Text(font_, "a line points where it faces.", kLegendLeft, y, kQuietText);
        y += 22;
        Text(font_, "North (+y) is up.", kLegendLeft, y, kQuietText);
        if (content.notDrawn > 0) {
            y += 22;
            Text(font_, "Not drawn: " + Counted(content.notDrawn, "entry", "entries"), kLegendLeft,
                 y, kQuietText);
            y += 22;
            Text(font_, "that LOAD does not take.", kLegendLeft, y, kQuietText);
        }
        // This is the top of the last text row, not its bottom; Draw adds 28 to place the scale
        // bar clear of it.
        return y;
    }

    // Zero without a font, so the label positions can still be worked out and Text then draws
    // nothing.
    int TextWidth(TTF_Font* font, const std::string& text) {
        int width = 0, height = 0;
        if (font) TTF_SizeUTF8(font, text.c_str(), &width, &height);
        return width;
    }

    void Text(TTF_Font* font, const std::string& text, int x, int y, SDL_Color colour) {
        if (!font || text.empty()) return;
        // The text is rendered to a surface, turned into a texture and copied at its own size.
        // Both are temporary and released on each call.
        SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
        if (!rendered) return;
        if (SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, rendered)) {
            SDL_Rect to{x, y, rendered->w, rendered->h};
            SDL_RenderCopy(renderer_, texture, nullptr, &to);
            SDL_DestroyTexture(texture);
        }
        SDL_FreeSurface(rendered);
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool ttfStarted_ = false;
    TTF_Font* font_ = nullptr;
    TTF_Font* titleFont_ = nullptr;
    TTF_Font* labelFont_ = nullptr;
};

}  // namespace

bool DrawMapPng(const std::string& title, const MapContent& content, std::string& png,
                std::string& problem) {
    Picture picture;
    if (!picture.ready()) {
        problem = std::string("no surface to draw on: ") + SDL_GetError();
        return false;
    }
    picture.Draw(title, content);
    // The stream starts at position 0 and overwrites, so the tail of a longer earlier content
    // would otherwise remain after the new PNG.
    png.clear();
    if (!picture.SavePng(png)) {
        problem = std::string("the picture could not be encoded as PNG: ") + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace layout
