/*
 * Paints a flat map of the world seen from above, turned so that the camera's heading points up,
 * and beside it a legend of the models. Draw first works out the footprints of the placed props,
 * because the map's scale depends on them, and then puts world points through one MapTransform so
 * that the layers agree. The layers go from back to front: background, view cone, grid, player,
 * props, the edited prop's ring, anchor, camera and north dial. The renderer's blend mode and clip
 * rectangle carry over from one step to the next, so the order of those calls matters as much as
 * the order of the shapes.
 */
#include "tools/sandbox/window/MapInset.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/sandbox/window/Looks.h"
#include "tools/sandbox/window/Paint.h"

namespace sandbox::window {

namespace {

// Opaque: blending a translucent panel costs the software renderer several times a plain fill.
constexpr SDL_Color kBackground = {22, 34, 26, 255};
// An alpha below 255 shows only while the renderer is blending, which Draw turns on after the
// opaque fills.
constexpr SDL_Color kBorder = {255, 255, 255, 110};
constexpr SDL_Color kGrid = {255, 255, 255, 26};
constexpr SDL_Color kGridMajor = {255, 255, 255, 60};
constexpr SDL_Color kCone = {36, 62, 66, 255};
constexpr SDL_Color kConeEdge = {120, 200, 255, 170};
constexpr SDL_Color kCamera = {90, 200, 240, 255};
constexpr SDL_Color kAnchor = {240, 240, 240, 255};
constexpr SDL_Color kNorth = {255, 255, 255, 200};
constexpr SDL_Color kLegendText = {230, 230, 230, 255};

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kMinimumHalfSpan = 6.0f;  // world units from the middle to the map's edge
// Leaves a rim: the farthest point fitted lands at 1 / 1.15, about 87%, of the way from the middle
// to the nearer edges.
constexpr float kMargin = 1.15f;
constexpr float kGridPixels = 14.0f;  // the finest grid spacing shown
constexpr int kGridMajorEvery = 4;
constexpr float kPropPixels = 3.0f;  // the least a prop shows as
constexpr float kRingPixels = 7.0f;

// World x, y onto the map's pixels: the view's heading points up.
struct MapTransform {
    // Its z also serves as the ground's height for the view cone.
    Vec3 centre;                           // the world point at the map's middle
    float headingCos = 1, headingSin = 0;  // of the camera's heading
    float pixelsPerUnit = 1;
    SDL_FPoint middle{};

    // Turns the offset from the centre by the heading, then scales it. Ahead is subtracted because
    // screen y grows downward. At a heading of 90 degrees (cos 0, sin 1) a point one unit toward
    // -x has across 0 and ahead 1, so it lands straight above the middle.
    SDL_FPoint operator()(float x, float y) const {
        float dx = x - centre.x, dy = y - centre.y;
        float across = dx * headingCos + dy * headingSin;  // along the camera's right
        float ahead = -dx * headingSin + dy * headingCos;  // along its level look
        return {middle.x + across * pixelsPerUnit, middle.y - ahead * pixelsPerUnit};
    }
};

// The base corners of a prop's box in the world.
std::array<Vec3, 4> Footprint(const host::Prop& prop) {
    const Vec3& at = prop.position;
    std::array<looks::Point, 4> base =
        looks::Footprint(LookOf(prop.model), {at.x, at.y, at.z}, prop.quaternion);
    std::array<Vec3, 4> corners;
    for (int i = 0; i < 4; ++i) corners[i] = {base[i].x, base[i].y, base[i].z};
    return corners;
}

// A placed prop with its footprint, worked out once a frame for the scale and the drawing.
struct Placed {
    int32_t handle;
    // Refers to the world's own prop and is no copy, so a list of these must not outlive the world
    // or a change to its props.
    const host::Prop& prop;
    std::array<Vec3, 4> footprint;
};

std::vector<Placed> PlacedProps(const host::World& world) {
    std::vector<Placed> placed;
    for (const host::Prop* prop : world.PlacedProps()) {
        placed.push_back({prop->handle, *prop, Footprint(*prop)});
    }
    return placed;
}

// How the map shows these props in this area: scaled so that every one fits.
MapTransform TransformFor(const host::World& world, const std::vector<Placed>& placed,
                          const Eye& eye, const SDL_Rect& map) {
    MapTransform to;
    to.centre = FocusOf(world);
    float headingRadians = eye.heading / kDegreesPerRadian;
    to.headingCos = std::cos(headingRadians);
    to.headingSin = std::sin(headingRadians);
    to.middle = {map.x + map.w * 0.5f, map.y + map.h * 0.5f};
    // Distance from the centre in any direction, not per axis, so a prop that fits at one heading
    // fits at all of them.
    auto reach = [&](Vec3 p) { return std::hypot(p.x - to.centre.x, p.y - to.centre.y); };
    float halfSpan = std::max(kMinimumHalfSpan, reach(eye.position));
    for (const Placed& entry : placed) {
        for (Vec3 corner : entry.footprint) halfSpan = std::max(halfSpan, reach(corner));
    }
    // The shorter side decides. With the least half span of 6 on a map 200 pixels square, this is
    // 100 / (6 × 1.15), about 14.5 pixels a unit.
    to.pixelsPerUnit = std::min(map.w, map.h) * 0.5f / (halfSpan * kMargin);
    return to;
}

void AppendQuad(std::vector<SDL_Vertex>& vertices, const std::array<SDL_FPoint, 4>& corners,
                SDL_Color colour) {
    // Two triangles that share the diagonal from corner 0 to corner 2, so the corners must be
    // given in order around the quad.
    for (int i : {0, 1, 2, 0, 2, 3}) vertices.push_back({corners[i], colour, {0, 0}});
}

void Ring(SDL_Renderer* renderer, SDL_FPoint at, float radius, SDL_Color colour) {
    // One point more than there are segments: the last falls on the first and closes the circle.
    // Two circles a pixel apart make the line thicker.
    constexpr int kSegments = 28;
    std::array<SDL_FPoint, kSegments + 1> points;
    for (float r : {radius, radius + 1.0f}) {
        for (int i = 0; i <= kSegments; ++i) {
            float a = 2.0f * 3.14159265f * i / kSegments;
            points[i] = {at.x + r * std::cos(a), at.y + r * std::sin(a)};
        }
        SetColour(renderer, colour);
        SDL_RenderDrawLinesF(renderer, points.data(), static_cast<int>(points.size()));
    }
}

void DrawGrid(SDL_Renderer* renderer, const MapTransform& to, const SDL_Rect& map) {
    // Doubles the spacing until lines stand at least kGridPixels apart. At 3 pixels a unit, steps
    // of 1, 2 and 4 give 3, 6 and 12 pixels, too close, so 8 is used, at 24.
    float step = 1.0f;
    while (step * to.pixelsPerUnit < kGridPixels) step *= 2.0f;
    // Half the diagonal, not half a side, since the grid turns with the heading.
    float reach = std::hypot(map.w, map.h) * 0.5f / to.pixelsPerUnit;
    int lines = static_cast<int>(std::ceil(reach / step));
    // Starting from a multiple of the step keeps the lines fixed to the world; measured from the
    // centre itself they would slide along with it.
    float originX = std::round(to.centre.x / step) * step;
    float originY = std::round(to.centre.y / step) * step;
    for (int i = -lines; i <= lines; ++i) {
        // The line's number counted from the world's zero, so the same lines stay bright as the
        // centre moves: with a step of 2, those at -8, 0 and 8. A negative number works too, as
        // only a remainder of zero is tested.
        bool major = std::lround((originX + i * step) / step) % kGridMajorEvery == 0;
        SetColour(renderer, major ? kGridMajor : kGrid);
        // Runs past the map at both ends; the clip rectangle set in Draw trims it.
        SDL_FPoint a = to(originX + i * step, to.centre.y - reach - step);
        SDL_FPoint b = to(originX + i * step, to.centre.y + reach + step);
        SDL_RenderDrawLineF(renderer, a.x, a.y, b.x, b.y);
        major = std::lround((originY + i * step) / step) % kGridMajorEvery == 0;
        SetColour(renderer, major ? kGridMajor : kGrid);
        a = to(to.centre.x - reach - step, originY + i * step);
        b = to(to.centre.x + reach + step, originY + i * step);
        SDL_RenderDrawLineF(renderer, a.x, a.y, b.x, b.y);
    }
}

// The ground the camera sees: the rays through the screen's corners down to the ground's height
// at the map's middle; a ray that never comes down reaches the map's edge.
void DrawViewCone(SDL_Renderer* renderer, const MapTransform& to, const Projection& view,
                  float groundHeight, float reach) {
    Vec3 eye = view.eye().position;
    auto onGround = [&](float sx, float sy) {
        Vec3 ray = view.RayThrough(sx, sy);
        float level = std::hypot(ray.x, ray.y);
        float distance = reach;
        // The height to fall over the ray's fall gives the ray's length in its own units, and
        // level turns that into distance over the ground. From 10 above the ground, a ray of (0.6,
        // 0, -0.8) gives 12.5 × 0.6 = 7.5. The threshold keeps a nearly level ray from dividing by
        // almost zero.
        if (ray.z < -1e-4f) distance = std::min(reach, (groundHeight - eye.z) / ray.z * level);
        // A ray straight down has no direction over the ground to divide by, so it lands under the
        // eye.
        if (level < 1e-6f) return to(eye.x, eye.y);
        return to(eye.x + ray.x / level * distance, eye.y + ray.y / level * distance);
    };
    float w = view.width(), h = view.height();
    // The eye, then the screen's corners in order around it, so that the outline does not cross
    // itself.
    std::array<SDL_FPoint, 5> cone = {to(eye.x, eye.y), onGround(0, h), onGround(0, 0),
                                      onGround(w, 0), onGround(w, h)};
    FillPolygon(renderer, cone, kCone);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    Outline(renderer, cone, kConeEdge);
}

}  // namespace

void MapInset::Draw(const host::World& world, const Projection& view, int32_t editedProp,
                    const SDL_Rect& map, const SDL_Rect& legend) {
    std::vector<Placed> placed = PlacedProps(world);
    MapTransform to = TransformFor(world, placed, view.eye(), map);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SetColour(renderer_, kBackground);
    SDL_RenderFillRect(renderer_, &map);
    // Holds until it is lifted below; the grid, the cone and the marks may all run past the map's
    // edge.
    SDL_RenderSetClipRect(renderer_, &map);

    // The whole diagonal, because the eye may stand away from the middle: from any point on the
    // map, this far leads to its edge or beyond.
    float reach = std::hypot(map.w, map.h) / to.pixelsPerUnit;
    DrawViewCone(renderer_, to, view, to.centre.z, reach);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    DrawGrid(renderer_, to, map);

    // The player as an outline, so it is not taken for a prop.
    SDL_FPoint player = to(world.player.position.x, world.player.position.y);
    SDL_FRect outline{player.x - 5, player.y - 5, 10, 10};
    SetColour(renderer_, ColourOf(kPlayerColour));
    SDL_RenderDrawRectF(renderer_, &outline);

    const Placed* edited = nullptr;
    // Every prop's footprint, and a dot so that a small one still shows, in one batch.
    vertices_.clear();
    for (const Placed& entry : placed) {
        // Stays null when no placed prop has this handle, and then no ring is drawn. The pointer
        // is good because the list does not change after this.
        if (entry.handle == editedProp) edited = &entry;
        SDL_Color colour = ColourOf(LookOf(entry.prop.model).colour);
        std::array<SDL_FPoint, 4> corners;
        for (size_t i = 0; i < 4; ++i) corners[i] = to(entry.footprint[i].x, entry.footprint[i].y);
        AppendQuad(vertices_, corners, colour);
        SDL_FPoint at = to(entry.prop.position.x, entry.prop.position.y);
        float d = kPropPixels / 2;
        AppendQuad(vertices_,
                   {{{at.x - d, at.y - d},
                     {at.x + d, at.y - d},
                     {at.x + d, at.y + d},
                     {at.x - d, at.y + d}}},
                   colour);
    }
    // Sent before the ring and the marks below so that those lie on top of the props.
    FlushTriangles(renderer_, vertices_);
    if (edited) {
        SDL_FPoint at = to(edited->prop.position.x, edited->prop.position.y);
        float radius = kRingPixels;
        for (Vec3 corner : edited->footprint) {
            SDL_FPoint p = to(corner.x, corner.y);
            // Clears the farthest corner by 3 pixels: a corner 10 pixels out gives a radius of 13,
            // while a tiny prop keeps kRingPixels.
            radius = std::max(radius, std::hypot(p.x - at.x, p.y - at.y) + 3.0f);
        }
        Ring(renderer_, at, radius, kEditedMark);
    }

    if (const host::Camera* camera = ActiveCamera(world)) {
        if (const host::Prop* anchor = world.FindProp(camera->attachedTo)) {
            SDL_FPoint at = to(anchor->position.x, anchor->position.y);
            SetColour(renderer_, kAnchor);
            SDL_RenderDrawLineF(renderer_, at.x - 5, at.y - 5, at.x + 5, at.y + 5);
            SDL_RenderDrawLineF(renderer_, at.x - 5, at.y + 5, at.x + 5, at.y - 5);
        }
    }
    // Taken from the view, not from the active camera, so the square is drawn even when there is
    // none.
    SDL_FPoint eye = to(view.eye().position.x, view.eye().position.y);
    SDL_FRect lens{eye.x - 3, eye.y - 3, 6, 6};
    SetColour(renderer_, kCamera);
    SDL_RenderFillRectF(renderer_, &lens);

    // North: where +Y lies on the turned map.
    SDL_FPoint origin = to(to.centre.x, to.centre.y), north = to(to.centre.x, to.centre.y + 1);
    // The step of one unit is as long as the map's scale; dividing by its length keeps the dial 18
    // pixels long at any zoom.
    float nx = north.x - origin.x, ny = north.y - origin.y, length = std::hypot(nx, ny);
    SDL_FPoint dial{map.x + map.w - 16.0f, map.y + 16.0f};
    if (length > 0) {
        nx /= length;
        ny /= length;
        SetColour(renderer_, kNorth);
        SDL_RenderDrawLineF(renderer_, dial.x - nx * 9, dial.y - ny * 9, dial.x + nx * 9,
                            dial.y + ny * 9);
        TextPainter::Style style;
        style.height = 11;
        style.centred = true;
        style.colour = kNorth;
        text_.Draw("N", dial.x + nx * 9, dial.y + ny * 9 - 12, style);
    }

    // Lifted before the legend, which has a rectangle of its own that the map's clip would cut.
    SDL_RenderSetClipRect(renderer_, nullptr);
    float left = float(map.x), top = float(map.y);
    // The last column and row inside the map: with x 10 and a width of 200, the right edge is at
    // 209.
    float right = float(map.x + map.w - 1), bottom = float(map.y + map.h - 1);
    Outline(renderer_,
            std::array<SDL_FPoint, 4>{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}},
            kBorder);
    DrawLegend(world, legend);
}

void MapInset::DrawLegend(const host::World& world, const SDL_Rect& legend) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SetColour(renderer_, kBackground);
    SDL_RenderFillRect(renderer_, &legend);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // Models standing in the world read brighter.
    std::array<bool, editor::kModelCount> standing{};
    for (const auto& [handle, prop] : world.props) {
        int index = ModelIndexOf(prop.model);
        // A model outside the catalogue has index -1 and no row, so it must be skipped before the
        // array is indexed.
        if (host::IsPlacedProp(prop) && index >= 0) standing[index] = true;
    }
    // A row for each model, by the number the OBJECT row shows, and the player's last.
    float row = legend.h / float(editor::kModelCount + 1);
    // Both sizes follow the row's height within limits: a row of 10 gives a swatch of 6 and text
    // of 7, a row of 20 stops at 12 and 13.
    float swatch = std::clamp(row - 4.0f, 3.0f, 12.0f);
    TextPainter::Style style;
    style.height = std::clamp(static_cast<int>(row - 3), 6, 13);
    // Draws the label but only returns the swatch's box, since the caller fills it for a model and
    // outlines it for the player. Brightness touches the label alone.
    auto entry = [&](int i, const std::string& label, bool bright) {
        SDL_FRect box{legend.x + 5.0f, legend.y + row * i + (row - swatch) / 2, swatch, swatch};
        style.colour = kLegendText;
        style.colour.a = bright ? 255 : 130;
        text_.Draw(label, box.x + swatch + 5, legend.y + row * i + (row - style.height) / 2 - 1,
                   style);
        return box;
    };
    for (int i = 0; i < editor::kModelCount; ++i) {
        SDL_FRect box = entry(i, std::to_string(i), standing[i]);
        SetColour(renderer_, ColourOf(looks::kModelLooks[i].colour));
        SDL_RenderFillRectF(renderer_, &box);
    }
    // As the map shows the player: an outline, so that it is not taken for a prop.
    SDL_FRect you = entry(editor::kModelCount, "you", true);
    SetColour(renderer_, ColourOf(kPlayerColour));
    SDL_RenderDrawRectF(renderer_, &you);
}

}  // namespace sandbox::window
