#include "tools/sandbox/window/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "editor/ObjectTable.h"

namespace sandbox::window {

namespace {

constexpr SDL_Color kGround{34, 46, 38, 255};
constexpr SDL_Color kGridFine{44, 58, 48, 255};
constexpr SDL_Color kGridCoarse{60, 78, 64, 255};
constexpr SDL_Color kPlayer{235, 200, 60, 255};
constexpr SDL_Color kAnchor{240, 240, 240, 255};
constexpr SDL_Color kCamera{90, 200, 240, 255};
constexpr SDL_Color kText{255, 255, 255, 255};
constexpr SDL_Color kShadow{0, 0, 0, 255};
constexpr SDL_Color kStatus{190, 200, 190, 255};

// One colour per catalogue model; a model outside the catalogue is grey.
constexpr std::array<SDL_Color, editor::kModelCount> kModelColours = {{
    {230, 80, 70, 255},
    {240, 150, 50, 255},
    {230, 220, 70, 255},
    {140, 220, 70, 255},
    {60, 200, 120, 255},
    {60, 210, 210, 255},
    {70, 150, 240, 255},
    {120, 100, 240, 255},
    {190, 90, 230, 255},
    {240, 90, 180, 255},
    {170, 120, 80, 255},
    {200, 200, 200, 255},
    {120, 160, 120, 255},
}};
constexpr SDL_Color kUnknownModel{128, 128, 128, 255};

constexpr float kGridFineStep = 4.0f;
constexpr float kGridCoarseStep = 16.0f;
constexpr float kPropPixels = 10.0f;
constexpr float kHeadingPixels = 12.0f;
constexpr float kMarkerPixels = 6.0f;

Uint8 Channel(int32_t value) { return static_cast<Uint8>(std::clamp(value, 0, 255)); }

void SetColour(SDL_Renderer* renderer, SDL_Color colour) {
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
}

SDL_Color ModelColour(uint32_t model) {
    for (size_t i = 0; i < editor::kModelCatalogue.size(); ++i) {
        if (editor::kModelCatalogue[i] == model) return kModelColours[i];
    }
    return kUnknownModel;
}

// World units onto the map's pixels, +Y up.
struct Projection {
    MapView view;
    SDL_Rect area;
    float pixelsPerUnit() const { return area.h / view.span; }
    SDL_FPoint operator()(float x, float y) const {
        return {area.x + area.w * 0.5f + (x - view.centreX) * pixelsPerUnit(),
                area.y + area.h * 0.5f - (y - view.centreY) * pixelsPerUnit()};
    }
};

void GridLines(SDL_Renderer* renderer, const Projection& to, float step, SDL_Color colour) {
    SetColour(renderer, colour);
    float halfWidth = to.area.w * 0.5f / to.pixelsPerUnit();
    float halfHeight = to.view.span * 0.5f;
    for (float x = std::ceil((to.view.centreX - halfWidth) / step) * step;
         x <= to.view.centreX + halfWidth; x += step) {
        SDL_FPoint p = to(x, 0.0f);
        SDL_RenderDrawLineF(renderer, p.x, to.area.y, p.x, to.area.y + to.area.h - 1);
    }
    for (float y = std::ceil((to.view.centreY - halfHeight) / step) * step;
         y <= to.view.centreY + halfHeight; y += step) {
        SDL_FPoint p = to(0.0f, y);
        SDL_RenderDrawLineF(renderer, to.area.x, p.y, to.area.x + to.area.w - 1, p.y);
    }
}

void Square(SDL_Renderer* renderer, SDL_FPoint centre, float size, SDL_Color colour) {
    SetColour(renderer, colour);
    SDL_FRect box{centre.x - size / 2, centre.y - size / 2, size, size};
    SDL_RenderFillRectF(renderer, &box);
}

void Cross(SDL_Renderer* renderer, SDL_FPoint at, float size, SDL_Color colour) {
    SetColour(renderer, colour);
    SDL_RenderDrawLineF(renderer, at.x - size, at.y - size, at.x + size, at.y + size);
    SDL_RenderDrawLineF(renderer, at.x - size, at.y + size, at.x + size, at.y - size);
}

// Where the prop's own +Y axis points on the ground: its heading, as the host measures it.
SDL_FPoint Facing(const float q[4]) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    float fx = 2.0f * (x * y - w * z);
    float fy = 1.0f - 2.0f * (x * x + z * z);
    float length = std::sqrt(fx * fx + fy * fy);
    if (length < 1e-6f) return {0.0f, 0.0f};
    return {fx / length, fy / length};
}

// The cursor sprite as an arrow whose tip is the sprite's top-left corner, the cursor point.
void Arrow(SDL_Renderer* renderer, const SDL_FRect& box, SDL_Color colour) {
    SDL_FPoint tip{box.x, box.y};
    SDL_FPoint bottom{box.x, box.y + box.h};
    SDL_FPoint side{box.x + box.w * 0.72f, box.y + box.h * 0.72f};
    std::array<SDL_Vertex, 3> triangle = {
        {{tip, colour, {0, 0}}, {bottom, colour, {0, 0}}, {side, colour, {0, 0}}}};
    SDL_RenderGeometry(renderer, nullptr, triangle.data(), 3, nullptr, 0);
    SDL_FPoint outline[] = {tip, bottom, side, tip};
    SetColour(renderer, {0, 0, 0, colour.a});
    SDL_RenderDrawLinesF(renderer, outline, 4);
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, const char* fontFile) : renderer_(renderer) {
    if (!fontFile || TTF_Init() != 0) return;
    ttfStarted_ = true;
    fontFile_ = fontFile;
    if (!FontOfHeight(16)) fontFile_.clear();
}

Renderer::~Renderer() {
    for (auto& [height, font] : fonts_) TTF_CloseFont(font);
    if (ttfStarted_) TTF_Quit();
}

TTF_Font* Renderer::FontOfHeight(int height) {
    if (fontFile_.empty()) return nullptr;
    height = std::max(height, 4);
    auto found = fonts_.find(height);
    if (found != fonts_.end()) return found->second;
    TTF_Font* font = TTF_OpenFont(fontFile_.c_str(), height);
    if (font) fonts_[height] = font;
    return font;
}

MapView Renderer::ViewOf(const host::World& world) {
    MapView view;
    view.centreX = world.player.position.x;
    view.centreY = world.player.position.y;
    for (const auto& [handle, camera] : world.cameras) {
        if (!camera.active) continue;
        if (const host::Prop* anchor = world.FindProp(camera.attachedTo)) {
            view.centreX = anchor->position.x;
            view.centreY = anchor->position.y;
        }
    }
    return view;
}

void Renderer::DrawFrame(const host::World& world, const std::string& status) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_Rect screen{0, 0, width, height};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    DrawMap(world, ViewOf(world), screen);
    DrawHud(world.drawList, screen);
    if (!status.empty()) {
        int textHeight = std::max(12, height / 48);
        DrawText(status, 8.0f, height - textHeight - 8.0f, textHeight, 1.0f, false, true, kStatus);
    }
}

void Renderer::DrawMap(const host::World& world, const MapView& view, const SDL_Rect& area) {
    SDL_RenderSetClipRect(renderer_, &area);
    SetColour(renderer_, kGround);
    SDL_RenderFillRect(renderer_, &area);
    Projection to{view, area};
    GridLines(renderer_, to, kGridFineStep, kGridFine);
    GridLines(renderer_, to, kGridCoarseStep, kGridCoarse);

    // The player hollow, so it is not taken for a prop.
    SDL_FPoint player = to(world.player.position.x, world.player.position.y);
    float side = kMarkerPixels * 2.0f;
    SDL_FRect outline{player.x - side / 2, player.y - side / 2, side, side};
    SetColour(renderer_, kPlayer);
    SDL_RenderDrawRectF(renderer_, &outline);

    for (const auto& [handle, prop] : world.props) {
        SDL_FPoint at = to(prop.position.x, prop.position.y);
        if (!host::IsPlacedProp(prop)) continue;  // the camera's anchor, drawn below
        SDL_Color colour = ModelColour(prop.model);
        Square(renderer_, at, kPropPixels, colour);
        SDL_FPoint facing = Facing(prop.quaternion);
        SetColour(renderer_, colour);
        SDL_RenderDrawLineF(renderer_, at.x, at.y, at.x + facing.x * kHeadingPixels,
                            at.y - facing.y * kHeadingPixels);
    }

    for (const auto& [handle, camera] : world.cameras) {
        host::Vec3 position = world.CameraPosition(camera);
        SDL_FPoint eye = to(position.x, position.y);
        if (const host::Prop* anchor = world.FindProp(camera.attachedTo)) {
            SDL_FPoint at = to(anchor->position.x, anchor->position.y);
            Cross(renderer_, at, kMarkerPixels, kAnchor);
        }
        if (const host::Prop* target = world.FindProp(camera.pointedAt)) {
            SDL_FPoint at = to(target->position.x, target->position.y);
            SetColour(renderer_, kCamera);
            SDL_RenderDrawLineF(renderer_, eye.x, eye.y, at.x, at.y);
        }
        Square(renderer_, eye, kMarkerPixels, kCamera);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void Renderer::DrawHud(const std::vector<host::DrawItem>& items, const SDL_Rect& screen) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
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
                int height = static_cast<int>(
                    std::lround(item.style.scaleY * kTextHeightPerScale * screen.h));
                float stretch = item.style.scaleY > 0 ? item.style.scaleX / item.style.scaleY : 1;
                DrawText(item.text, screen.x + item.x * screen.w, screen.y + item.y * screen.h,
                         height, stretch, item.style.centred, item.style.dropShadow, kText);
                break;
            }
        }
    }
}

void Renderer::DrawText(const std::string& text, float x, float y, int height, float stretch,
                        bool centred, bool shadow, SDL_Color colour) {
    TTF_Font* font = text.empty() ? nullptr : FontOfHeight(height);
    if (!font) return;
    SDL_Surface* ink = TTF_RenderUTF8_Blended(font, text.c_str(), kText);
    if (!ink) return;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, ink);
    float width = ink->w * stretch;
    SDL_FRect where{centred ? x - width / 2 : x, y, width, static_cast<float>(ink->h)};
    SDL_FreeSurface(ink);
    if (!texture) return;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (shadow) {
        float offset = std::max(1.0f, height / 14.0f);
        SDL_FRect behind{where.x + offset, where.y + offset, where.w, where.h};
        SDL_SetTextureColorMod(texture, kShadow.r, kShadow.g, kShadow.b);
        SDL_RenderCopyF(renderer_, texture, nullptr, &behind);
    }
    SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
    SDL_RenderCopyF(renderer_, texture, nullptr, &where);
    SDL_DestroyTexture(texture);
}

}  // namespace sandbox::window
