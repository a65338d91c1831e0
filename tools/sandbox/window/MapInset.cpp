#include "tools/sandbox/window/MapInset.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/sandbox/window/Clip.h"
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
constexpr double kMinimumHalfSpan = 6.0;  // world units from the middle to the map's edge
constexpr double kMargin = 1.15;
constexpr double kGridPixels = 14.0;  // the finest grid spacing shown
constexpr int kGridMajorEvery = 4;
constexpr double kPropPixels = 3.0;  // the least a prop shows as
constexpr double kRingPixels = 7.0;

// World x, y onto the map's pixels: the view's heading points up. In double: a layout's props
// may lie as far apart as floats go, and the differences of their places beyond any float.
struct MapTransform {
    double centreX = 0, centreY = 0;        // the world point at the map's middle
    double centreZ = 0;                     // and its height
    double headingCos = 1, headingSin = 0;  // of the camera's heading
    double pixelsPerUnit = 1;
    Point2 middle{};

    Point2 operator()(double x, double y) const {
        double dx = x - centreX, dy = y - centreY;
        double across = dx * headingCos + dy * headingSin;  // along the camera's right
        double ahead = -dx * headingSin + dy * headingCos;  // along its level look
        return {middle.x + across * pixelsPerUnit, middle.y - ahead * pixelsPerUnit};
    }
};

// Paints onto the map through SDL, every line and triangle cut to the map's box first (Clip.h):
// what lies outside is not drawn anyway, and SDL's arithmetic takes only what lies near.
class MapPen {
public:
    MapPen(SDL_Renderer* renderer, const SDL_Rect& map)
        : renderer_(renderer),
          box_{double(map.x), double(map.y), double(map.x + map.w), double(map.y + map.h)} {}

    void Line(Point2 a, Point2 b, SDL_Color colour) {
        if (!ClipSegment(a, b, box_)) return;
        SetColour(renderer_, colour);
        SDL_RenderDrawLineF(renderer_, float(a.x), float(a.y), float(b.x), float(b.y));
    }
    template <size_t N>
    void Outline(const std::array<Point2, N>& corners, SDL_Color colour) {
        for (size_t i = 0; i < N; ++i) Line(corners[i], corners[(i + 1) % N], colour);
    }
    // A convex polygon (or one that is a fan from its first corner) into `vertices`, as the
    // triangles of what lies on the map.
    template <size_t N>
    void AddPolygon(std::vector<SDL_Vertex>& vertices, const std::array<Point2, N>& corners,
                    SDL_Color colour) {
        for (size_t i = 1; i + 1 < N; ++i) {
            ClippedPolygon cut = ClipTriangle(corners[0], corners[i], corners[i + 1], box_);
            for (size_t k = 1; k + 1 < cut.count; ++k) {
                for (size_t corner : {size_t{0}, k, k + 1}) {
                    Point2 p = cut.corners[corner];
                    vertices.push_back({{float(p.x), float(p.y)}, colour, {0, 0}});
                }
            }
        }
    }
    // Whether a mark of a few pixels around `p` may show on the map.
    bool Near(Point2 p) const {
        constexpr double kMark = 16;
        return Finite(p) && p.x > box_.left - kMark && p.x < box_.right + kMark &&
               p.y > box_.top - kMark && p.y < box_.bottom + kMark;
    }

private:
    SDL_Renderer* renderer_;
    ClipBox box_;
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

bool FinitePlace(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// How the map shows these props in this area: scaled so that every one fits. What lies at no
// finite place (a prop or camera moved beyond the floats) is left out of the scale; with no
// finite point to turn about, the map turns about the player, else the origin.
MapTransform TransformFor(const host::World& world, const std::vector<Placed>& placed,
                          const Eye& eye, const SDL_Rect& map) {
    MapTransform to;
    Vec3 centre = FocusOf(world);
    if (!FinitePlace(centre)) {
        centre = FinitePlace(world.player.position) ? world.player.position : Vec3{};
    }
    to.centreX = centre.x;
    to.centreY = centre.y;
    to.centreZ = centre.z;
    float headingRadians = eye.heading / kDegreesPerRadian;
    if (std::isfinite(headingRadians)) {
        to.headingCos = std::cos(headingRadians);
        to.headingSin = std::sin(headingRadians);
    }
    to.middle = {map.x + map.w * 0.5, map.y + map.h * 0.5};
    double halfSpan = kMinimumHalfSpan;
    auto widen = [&](Vec3 p) {
        double reach = std::hypot(double{p.x} - to.centreX, double{p.y} - to.centreY);
        if (std::isfinite(reach)) halfSpan = std::max(halfSpan, reach);
    };
    widen(eye.position);
    for (const Placed& entry : placed) {
        for (Vec3 corner : entry.footprint) widen(corner);
    }
    to.pixelsPerUnit = std::min(map.w, map.h) * 0.5 / (halfSpan * kMargin);
    return to;
}

void Ring(MapPen& pen, Point2 at, double radius, SDL_Color colour) {
    constexpr int kSegments = 28;
    for (double r : {radius, radius + 1.0}) {
        Point2 from{at.x + r, at.y};
        for (int i = 1; i <= kSegments; ++i) {
            double a = 2.0 * 3.14159265 * i / kSegments;
            Point2 to{at.x + r * std::cos(a), at.y + r * std::sin(a)};
            pen.Line(from, to, colour);
            from = to;
        }
    }
}

// Every kGridMajorEvery-th line of the grid, counted from the origin, stands out.
bool MajorLine(double index) { return std::fmod(index, kGridMajorEvery) == 0; }

void DrawGrid(MapPen& pen, const MapTransform& to, const SDL_Rect& map) {
    double step = 1.0;
    while (step * to.pixelsPerUnit < kGridPixels) step *= 2.0;
    double reach = std::hypot(map.w, map.h) * 0.5 / to.pixelsPerUnit;
    int lines = static_cast<int>(std::ceil(reach / step));
    double firstX = std::round(to.centreX / step), firstY = std::round(to.centreY / step);
    for (int i = -lines; i <= lines; ++i) {
        double x = (firstX + i) * step, y = (firstY + i) * step;
        pen.Line(to(x, to.centreY - reach - step), to(x, to.centreY + reach + step),
                 MajorLine(firstX + i) ? kGridMajor : kGrid);
        pen.Line(to(to.centreX - reach - step, y), to(to.centreX + reach + step, y),
                 MajorLine(firstY + i) ? kGridMajor : kGrid);
    }
}

// The ground the camera sees: the rays through the screen's corners down to the ground's height
// at the map's middle; a ray that never comes down reaches the map's edge.
void DrawViewCone(SDL_Renderer* renderer, MapPen& pen, std::vector<SDL_Vertex>& vertices,
                  const MapTransform& to, const Projection& view, double groundHeight,
                  double reach) {
    Vec3 eye = view.eye().position;
    auto onGround = [&](float sx, float sy) {
        Vec3 ray = view.RayThrough(sx, sy);
        double level = std::hypot(ray.x, ray.y);
        double distance = reach;
        if (ray.z < -1e-4f) distance = std::min(reach, (groundHeight - eye.z) / ray.z * level);
        if (level < 1e-6) return to(eye.x, eye.y);
        return to(eye.x + ray.x / level * distance, eye.y + ray.y / level * distance);
    };
    float w = view.width(), h = view.height();
    std::array<Point2, 5> cone = {to(eye.x, eye.y), onGround(0, h), onGround(0, 0), onGround(w, 0),
                                  onGround(w, h)};
    pen.AddPolygon(vertices, cone, kCone);
    FlushTriangles(renderer, vertices);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    pen.Outline(cone, kConeEdge);
}

}  // namespace

void MapInset::Draw(const host::World& world, const Projection& view, int32_t editedProp,
                    const SDL_Rect& map, const SDL_Rect& legend) {
    std::vector<Placed> placed = PlacedProps(world);
    MapTransform to = TransformFor(world, placed, view.eye(), map);
    MapPen pen(renderer_, map);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SetColour(renderer_, kBackground);
    SDL_RenderFillRect(renderer_, &map);
    SDL_RenderSetClipRect(renderer_, &map);

    double reach = std::hypot(map.w, map.h) / to.pixelsPerUnit;
    vertices_.clear();
    DrawViewCone(renderer_, pen, vertices_, to, view, to.centreZ, reach);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    DrawGrid(pen, to, map);

    // The player as an outline, so it is not taken for a prop.
    Point2 player = to(world.player.position.x, world.player.position.y);
    if (pen.Near(player)) {
        SDL_FRect outline{float(player.x) - 5, float(player.y) - 5, 10, 10};
        SetColour(renderer_, ColourOf(kPlayerColour));
        SDL_RenderDrawRectF(renderer_, &outline);
    }

    const Placed* edited = nullptr;
    // Every prop's footprint, and a dot so that a small one still shows, in one batch.
    for (const Placed& entry : placed) {
        if (entry.handle == editedProp) edited = &entry;
        SDL_Color colour = ColourOf(LookOf(entry.prop.model).colour);
        std::array<Point2, 4> corners;
        for (size_t i = 0; i < 4; ++i) corners[i] = to(entry.footprint[i].x, entry.footprint[i].y);
        pen.AddPolygon(vertices_, corners, colour);
        Point2 at = to(entry.prop.position.x, entry.prop.position.y);
        double d = kPropPixels / 2;
        pen.AddPolygon(vertices_,
                       std::array<Point2, 4>{{{at.x - d, at.y - d},
                                              {at.x + d, at.y - d},
                                              {at.x + d, at.y + d},
                                              {at.x - d, at.y + d}}},
                       colour);
    }
    FlushTriangles(renderer_, vertices_);
    if (edited) {
        Point2 at = to(edited->prop.position.x, edited->prop.position.y);
        double radius = kRingPixels;
        for (Vec3 corner : edited->footprint) {
            Point2 p = to(corner.x, corner.y);
            double reach = std::hypot(p.x - at.x, p.y - at.y) + 3.0;
            if (std::isfinite(reach)) radius = std::max(radius, reach);
        }
        Ring(pen, at, radius, kEditedMark);
    }

    if (const host::Camera* camera = ActiveCamera(world)) {
        if (const host::Prop* anchor = world.FindProp(camera->attachedTo)) {
            Point2 at = to(anchor->position.x, anchor->position.y);
            pen.Line({at.x - 5, at.y - 5}, {at.x + 5, at.y + 5}, kAnchor);
            pen.Line({at.x - 5, at.y + 5}, {at.x + 5, at.y - 5}, kAnchor);
        }
    }
    Point2 eye = to(view.eye().position.x, view.eye().position.y);
    if (pen.Near(eye)) {
        SDL_FRect lens{float(eye.x) - 3, float(eye.y) - 3, 6, 6};
        SetColour(renderer_, kCamera);
        SDL_RenderFillRectF(renderer_, &lens);
    }

    // North: where +Y lies on the turned map.
    float nx = static_cast<float>(to.headingSin), ny = static_cast<float>(-to.headingCos);
    SDL_FPoint dial{map.x + map.w - 16.0f, map.y + 16.0f};
    SetColour(renderer_, kNorth);
    SDL_RenderDrawLineF(renderer_, dial.x - nx * 9, dial.y - ny * 9, dial.x + nx * 9,
                        dial.y + ny * 9);
    TextPainter::Style style;
    style.height = 11;
    style.centred = true;
    style.colour = kNorth;
    text_.Draw("N", dial.x + nx * 9, dial.y + ny * 9 - 12, style);

    SDL_RenderSetClipRect(renderer_, nullptr);
    float left = float(map.x), top = float(map.y);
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
