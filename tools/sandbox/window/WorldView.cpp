#include "tools/sandbox/window/WorldView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "tools/sandbox/window/Looks.h"

namespace sandbox::window {

namespace {

// --- colours ---
constexpr SDL_Color kZenith = {84, 132, 196, 255};
constexpr SDL_Color kHaze = {176, 196, 206, 255};
constexpr SDL_Color kLowGround = {46, 84, 52, 255};
constexpr SDL_Color kHighGround = {150, 140, 90, 255};
constexpr SDL_Color kGridLine = {255, 255, 255, 36};
constexpr SDL_Color kGridMajor = {255, 255, 255, 80};
constexpr SDL_Color kMarkOutline = {0, 0, 0, 255};

// --- the ground ---
constexpr int kGroundCells = 32;  // per side of the patch drawn
// The host's ground lies between these heights (World::GroundHeight); the colour goes from low
// to high across them.
constexpr float kGroundLow = 10.0f;
constexpr float kGroundRise = 2.5f;
// The hills are gentle (a few degrees); their slopes are shaded as if this much steeper, so
// that the eye sees their shape.
constexpr float kReliefExaggeration = 6.0f;

// --- the grid: kGridHalfLines lines each side of the focus, every step units ---
constexpr int kGridHalfLines = 12;
constexpr int kGridMajorEvery = 4;

// --- the solids ---
// Where the light comes from: high, from the north-east.
const Vec3 kLight = [] {
    Vec3 light{0.35f, 0.55f, 0.76f};
    return light * (1.0f / Length(light));
}();
constexpr float kAmbient = 0.5f;
constexpr float kEdgeShade = 0.35f;
// The player's figure: a body and a head, facing +Y.
constexpr ModelLook kPlayerBody = {kPlayerColour, 0.5f, 0.32f, 1.15f};
constexpr ModelLook kPlayerHead = {kPlayerColour, 0.3f, 0.3f, 0.3f};
constexpr float kPlayerHeadAt = 1.2f;
constexpr float kIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kMarkChevron = 8.0f;  // half width of the mark above the edited prop, pixels

// A colour's channel; a shade that is no number (of a view from nowhere) is black.
Uint8 Channel(float value) {
    return std::isnan(value) ? 0 : static_cast<Uint8>(std::clamp(value, 0.0f, 255.0f));
}

// Farther first, for painting back to front; a distance that is no number (a prop at no finite
// place) sorts as the farthest, so that the order is one whatever the numbers.
bool Farther(float a, float b) {
    if (std::isnan(a)) return !std::isnan(b);
    return a > b;
}

SDL_Color Mix(SDL_Color a, SDL_Color b, float t) {
    return {Channel(a.r + (b.r - a.r) * t), Channel(a.g + (b.g - a.g) * t),
            Channel(a.b + (b.b - a.b) * t), 255};
}

SDL_Color Shaded(SDL_Color colour, float shade) {
    return {Channel(colour.r * shade), Channel(colour.g * shade), Channel(colour.b * shade),
            colour.a};
}

float SmoothStep(float from, float to, float x) {
    float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A corner of a polygon in camera space, with its colour.
struct Corner {
    Vec3 at;
    SDL_Color colour;
};
// A convex polygon of a few corners: a quad cut by one plane keeps at most five.
struct Polygon {
    std::array<Corner, 8> corners;
    size_t count = 0;
    Polygon() = default;
    Polygon(std::initializer_list<Corner> list) {
        for (const Corner& corner : list) push_back(corner);
    }
    void push_back(const Corner& corner) {
        if (count < corners.size()) corners[count++] = corner;
    }
    size_t size() const { return count; }
    const Corner& operator[](size_t i) const { return corners[i]; }
};

// Cuts a convex polygon at the near plane: what lies behind the eye's near plane is dropped.
Polygon ClipNear(const Polygon& in) {
    Polygon out;
    for (size_t i = 0; i < in.size(); ++i) {
        const Corner& a = in[i];
        const Corner& b = in[(i + 1) % in.size()];
        bool aIn = a.at.z >= Projection::kNear, bIn = b.at.z >= Projection::kNear;
        if (aIn) out.push_back(a);
        if (aIn != bIn) {
            float t = (Projection::kNear - a.at.z) / (b.at.z - a.at.z);
            out.push_back({a.at + (b.at - a.at) * t, Mix(a.colour, b.colour, t)});
        }
    }
    return out;
}

// A polygon onto the raster, in pixels scaled by (sx, sy): shaded between its corners' colours
// or flat in its first corner's. Nothing when it lies wholly behind the eye or off one side of
// the screen.
void PaintPolygon(Raster& raster, const Projection& view, const Polygon& polygon, bool shaded,
                  float sx = 1.0f, float sy = 1.0f) {
    Polygon clipped = ClipNear(polygon);
    if (clipped.size() < 3) return;
    std::array<SDL_Vertex, 8> points;
    size_t count = clipped.size();
    bool left = true, right = true, above = true, below = true;
    for (size_t i = 0; i < count; ++i) {
        SDL_FPoint p = view.ToScreen(clipped[i].at);
        p = {p.x * sx, p.y * sy};
        points[i] = {p, clipped[i].colour, {0, 0}};
        left = left && p.x < 0;
        right = right && p.x > view.width() * sx;
        above = above && p.y < 0;
        below = below && p.y > view.height() * sy;
    }
    if (left || right || above || below) return;
    if (shaded) {
        raster.FillShaded(points.data(), count);
        return;
    }
    std::array<SDL_FPoint, 8> corners;
    for (size_t i = 0; i < count; ++i) corners[i] = points[i].position;
    raster.FillConvex(corners.data(), count, clipped[0].colour);
}

// A line between two camera-space points, cut at the near plane.
void DrawLine(Raster& raster, const Projection& view, Vec3 a, Vec3 b, SDL_Color colour,
              float dx = 0, float dy = 0) {
    if (a.z < Projection::kNear && b.z < Projection::kNear) return;
    if (a.z < Projection::kNear) std::swap(a, b);
    if (b.z < Projection::kNear) b = a + (b - a) * ((Projection::kNear - a.z) / (b.z - a.z));
    SDL_FPoint p = view.ToScreen(a), q = view.ToScreen(b);
    raster.Line({p.x + dx, p.y + dy}, {q.x + dx, q.y + dy}, colour);
}

// The ground's colour at a point of height `height` whose slopes along x and y are given: from
// low to high, lit by its slope, fading into the haze by `fog`.
SDL_Color GroundColour(float height, float slopeX, float slopeY, float fog) {
    SDL_Color colour =
        Mix(kLowGround, kHighGround, std::clamp((height - kGroundLow) / kGroundRise, 0.0f, 1.0f));
    Vec3 normal{-slopeX * kReliefExaggeration, -slopeY * kReliefExaggeration, 1.0f};
    normal = normal * (1.0f / Length(normal));
    float shade = 0.85f + 0.9f * (Dot(normal, kLight) - kLight.z);
    return Mix(Shaded(colour, shade), kHaze, fog);
}

// A box standing on its base's middle, turned by a quaternion.
struct Solid {
    std::array<Vec3, 8> corners;  // bit 0: +x, bit 1: +y (its front), bit 2: top
    std::array<Vec3, 3> axes;     // its own x, y and z in the world
    Vec3 top;                     // the middle of its top
    SDL_Color colour;
    bool showsFront;  // a line on its top toward its front
    int32_t handle;   // 0 for the player's figure
    float distance;   // from the eye, to its middle
};

Solid MakeSolid(Vec3 base, const float quaternion[4], const ModelLook& look, Vec3 eye,
                int32_t handle) {
    Solid solid;
    solid.corners = BoxCorners(base, quaternion, look);
    looks::Rotation rotation = looks::UnitRotation(quaternion);
    solid.axes = {Rotate(rotation.data(), {1, 0, 0}), Rotate(rotation.data(), {0, 1, 0}),
                  Rotate(rotation.data(), {0, 0, 1})};
    solid.top = base + solid.axes[2] * look.height;
    solid.colour = ColourOf(look.colour);
    solid.showsFront = handle != 0;
    solid.handle = handle;
    solid.distance = Length(base + solid.axes[2] * (look.height * 0.5f) - eye);
    return solid;
}

// The six faces by their corners, going round, with the axis (0 x, 1 y, 2 z) and side of their
// outward normal.
struct Face {
    std::array<int, 4> corners;
    int axis;
    float side;
};
constexpr std::array<Face, 6> kFaces = {{
    {{0, 2, 3, 1}, 2, -1.0f},
    {{4, 5, 7, 6}, 2, 1.0f},
    {{0, 4, 6, 2}, 0, -1.0f},
    {{1, 3, 7, 5}, 0, 1.0f},
    {{0, 1, 5, 4}, 1, -1.0f},
    {{2, 6, 7, 3}, 1, 1.0f},
}};

bool FaceSeen(const Solid& solid, const Face& face, Vec3 eye) {
    Vec3 normal = solid.axes[face.axis] * face.side;
    return Dot(solid.corners[face.corners[0]] - eye, normal) < 0.0f;
}

// kFaces' first entry (the negative side) for each axis.
constexpr int kFirstFace[3] = {2, 4, 0};
constexpr int kTopFace = 1;

// The twelve edges, each with the two faces it joins: an edge runs along one axis between
// corners that differ in that axis's bit only.
struct Edge {
    int from, to;
    int faces[2];
};
constexpr std::array<Edge, 12> kEdges = [] {
    std::array<Edge, 12> edges{};
    int at = 0;
    for (int axis = 0; axis < 3; ++axis) {
        int bit = 1 << axis;
        for (int corner = 0; corner < 8; ++corner) {
            if (corner & bit) continue;
            Edge edge{corner, corner | bit, {0, 0}};
            int side = 0;
            for (int other = 0; other < 3; ++other) {
                if (other == axis) continue;
                edge.faces[side++] = kFirstFace[other] + ((corner & (1 << other)) ? 1 : 0);
            }
            edges[at++] = edge;
        }
    }
    return edges;
}();

// Which faces the eye sees, by their place in kFaces.
std::array<bool, 6> SeenFaces(const Solid& solid, Vec3 eye) {
    std::array<bool, 6> seen;
    for (size_t i = 0; i < kFaces.size(); ++i) seen[i] = FaceSeen(solid, kFaces[i], eye);
    return seen;
}

bool EdgeSeen(const std::array<bool, 6>& seen, const Edge& edge) {
    return seen[edge.faces[0]] || seen[edge.faces[1]];
}

// Every visible prop and the player's figure, farthest first.
std::vector<Solid> SolidsOf(const host::World& world, Vec3 eye) {
    std::vector<Solid> solids;
    for (const auto& [handle, prop] : world.props) {
        if (!prop.visible) continue;  // the camera's anchor
        solids.push_back(
            MakeSolid(prop.position, prop.quaternion, LookOf(prop.model), eye, handle));
    }
    Vec3 player = world.player.position;
    solids.push_back(MakeSolid(player, kIdentity, kPlayerBody, eye, 0));
    solids.push_back(MakeSolid(player + Vec3{0, 0, kPlayerHeadAt}, kIdentity, kPlayerHead, eye, 0));
    std::sort(solids.begin(), solids.end(),
              [](const Solid& a, const Solid& b) { return Farther(a.distance, b.distance); });
    return solids;
}

// The faces the eye sees, lit, then their edges over them, then the top's front line.
void DrawSolid(Raster& raster, const Projection& view, const Solid& solid) {
    Vec3 eye = view.eye().position;
    std::array<Vec3, 8> camera;
    for (int i = 0; i < 8; ++i) camera[i] = view.ToCamera(solid.corners[i]);
    std::array<bool, 6> seen = SeenFaces(solid, eye);
    for (size_t f = 0; f < kFaces.size(); ++f) {
        const Face& face = kFaces[f];
        if (!seen[f]) continue;
        Vec3 normal = solid.axes[face.axis] * face.side;
        float shade = kAmbient + (1.0f - kAmbient) * std::max(0.0f, Dot(normal, kLight));
        SDL_Color colour = Shaded(solid.colour, shade);
        Polygon polygon;
        for (int corner : face.corners) polygon.push_back({camera[corner], colour});
        PaintPolygon(raster, view, polygon, false);
    }
    SDL_Color edgeColour = Shaded(solid.colour, kEdgeShade);
    for (const Edge& edge : kEdges) {
        if (EdgeSeen(seen, edge)) {
            DrawLine(raster, view, camera[edge.from], camera[edge.to], edgeColour);
        }
    }
    if (solid.showsFront && seen[kTopFace]) {
        Vec3 front = (camera[6] + camera[7]) * 0.5f;
        DrawLine(raster, view, view.ToCamera(solid.top), front, edgeColour);
    }
}

// The prop being edited: its seen edges thick and white, and a chevron above it pointing down.
void DrawMark(Raster& raster, const Projection& view, const Solid& edited) {
    std::array<Vec3, 8> camera;
    for (int i = 0; i < 8; ++i) camera[i] = view.ToCamera(edited.corners[i]);
    std::array<bool, 6> seen = SeenFaces(edited, view.eye().position);
    for (const Edge& edge : kEdges) {
        if (!EdgeSeen(seen, edge)) continue;
        for (float d : {-1.0f, 0.0f, 1.0f}) {
            DrawLine(raster, view, camera[edge.from], camera[edge.to], kEditedMark, d, 0);
            DrawLine(raster, view, camera[edge.from], camera[edge.to], kEditedMark, 0, d);
        }
    }
    std::optional<SDL_FPoint> top = view.Project(edited.top);
    if (!top) return;
    float x = top->x, y = top->y - 2.0f * kMarkChevron;
    std::array<SDL_FPoint, 3> chevron = {{{x - kMarkChevron, y - kMarkChevron},
                                          {x + kMarkChevron, y - kMarkChevron},
                                          {x, y + kMarkChevron * 0.5f}}};
    raster.FillConvex(chevron.data(), chevron.size(), kEditedMark);
    for (size_t i = 0; i < chevron.size(); ++i) {
        raster.Line(chevron[i], chevron[(i + 1) % chevron.size()], kMarkOutline);
    }
}

// Whether the eye stands at a finite point and looks along finite axes: a camera zoomed out to
// infinity (the editor's zoom has no stop) sees nothing but haze.
bool SeesFromSomewhere(const Eye& eye) {
    for (Vec3 v : {eye.position, eye.forward, eye.right, eye.up}) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    }
    return true;
}

}  // namespace

WorldView::SceneKey WorldView::KeyOf(const host::World& world, const Projection& view,
                                     int32_t editedProp) {
    const Eye& eye = view.eye();
    SceneKey key;
    key.ground = {eye.position, eye.forward, eye.fovY, view.width(), view.height()};
    key.focus = FocusOf(world);
    key.player = world.player.position;
    key.editedProp = editedProp;
    for (const auto& [handle, prop] : world.props) {
        if (!prop.visible) continue;
        key.props.push_back(
            {handle,
             prop.model,
             prop.position,
             {prop.quaternion[0], prop.quaternion[1], prop.quaternion[2], prop.quaternion[3]}});
    }
    return key;
}

void WorldView::Draw(const host::World& world, const Projection& view, int32_t editedProp,
                     Raster& target) {
    if (!SeesFromSomewhere(view.eye())) {
        target.Clear(kHaze);
        lastScene_ = {};
        kept_.Resize(0, 0);
        return;
    }
    SceneKey key = KeyOf(world, view, editedProp);
    bool still = key == lastScene_;
    if (still && kept_.width() == target.width() && kept_.height() == target.height()) {
        target.Stretch(kept_.raster());  // the same size: a copy
        return;
    }
    DrawGround(world, view, target);
    DrawGrid(world, view, target);
    DrawSolids(world, view, editedProp, target);
    // Kept from the second frame that shows the same on: a moving view costs no copy.
    if (still) {
        kept_.Resize(target.width(), target.height());
        kept_.raster().Stretch(target);
    } else {
        kept_.Resize(0, 0);
    }
    lastScene_ = std::move(key);
}

void WorldView::DrawGround(const host::World& world, const Projection& view, Raster& target) {
    int w = std::max(1, (target.width() + kGroundDivisor - 1) / kGroundDivisor);
    int h = std::max(1, (target.height() + kGroundDivisor - 1) / kGroundDivisor);
    const Eye& eye = view.eye();
    EyeKey key{eye.position, eye.forward, eye.fovY, view.width(), view.height()};
    if (ground_.width() != w || ground_.height() != h || groundShows_ != key) {
        ground_.Resize(w, h);
        Raster ground = ground_.raster();
        // Drawn into the smaller raster, the screen's pixels scale down by (sx, sy).
        float sx = w / view.width(), sy = h / view.height();
        ground.Clear(kHaze);
        DrawSky(view, ground, sy);
        DrawGroundPatch(world, view, ground, sx, sy);
        groundShows_ = key;
    }
    target.Stretch(ground_.raster());
}

// The sky down to the horizon: the screen row of a level look straight ahead.
void WorldView::DrawSky(const Projection& view, Raster& ground, float sy) {
    const Eye& eye = view.eye();
    Vec3 level{eye.forward.x, eye.forward.y, 0.0f};
    float horizon = 0.0f;
    if (Length(level) > 1e-4f) {
        // The direction alone, in camera space: far from the origin a point one step along it
        // would round back onto the eye.
        Vec3 along = level * (1.0f / Length(level));
        Vec3 ahead{Dot(along, eye.right), Dot(along, eye.up), Dot(along, eye.forward)};
        horizon = ahead.z > 1e-4f ? view.ToScreen(ahead).y : view.height();
    }
    horizon = std::clamp(horizon, 0.0f, view.height()) * sy;
    if (!(horizon > 0.0f)) return;
    // The rows whose centres lie above the horizon, shaded as SDL shades a triangle's row.
    ground.Gradient(0, static_cast<int>(std::ceil(horizon - 0.5f)), kZenith, kHaze);
}

// A square patch of cells ahead of the eye, coarser the higher the eye, fading into the haze
// towards its edge.
void WorldView::DrawGroundPatch(const host::World& world, const Projection& view, Raster& ground,
                                float sx, float sy) {
    const Eye& eye = view.eye();
    Vec3 level{eye.forward.x, eye.forward.y, 0.0f};
    float above =
        std::max(1.0f, eye.position.z - world.GroundHeight(eye.position.x, eye.position.y));
    float cell = std::clamp(std::exp2(std::ceil(std::log2(above * 0.5f))), 1.0f, 64.0f);
    float half = cell * kGroundCells * 0.5f;
    Vec3 ahead = Length(level) > 1e-4f ? level * (0.35f * half / Length(level)) : Vec3{};
    float left = std::floor((eye.position.x + ahead.x - half) / cell) * cell;
    float bottom = std::floor((eye.position.y + ahead.y - half) / cell) * cell;

    // Heights on the lattice and a ring around it: the slopes come from the neighbours.
    constexpr int n = kGroundCells + 1;
    std::array<float, (n + 2) * (n + 2)> heights;
    for (int j = 0; j < n + 2; ++j) {
        for (int i = 0; i < n + 2; ++i) {
            heights[j * (n + 2) + i] =
                world.GroundHeight(left + (i - 1) * cell, bottom + (j - 1) * cell);
        }
    }
    auto height = [&](int i, int j) { return heights[(j + 1) * (n + 2) + (i + 1)]; };
    std::array<Corner, n * n> grid;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            float x = left + i * cell, y = bottom + j * cell;
            float fog = SmoothStep(0.5f * half, 0.95f * half,
                                   std::hypot(x - eye.position.x, y - eye.position.y));
            float slopeX = (height(i + 1, j) - height(i - 1, j)) / (2 * cell);
            float slopeY = (height(i, j + 1) - height(i, j - 1)) / (2 * cell);
            grid[j * n + i] = {view.ToCamera({x, y, height(i, j)}),
                               GroundColour(height(i, j), slopeX, slopeY, fog)};
        }
    }
    // Farthest cells first, so a hill hides the ground behind it.
    std::array<std::pair<float, int>, kGroundCells * kGroundCells> order;
    for (int j = 0; j < kGroundCells; ++j) {
        for (int i = 0; i < kGroundCells; ++i) {
            float x = left + (i + 0.5f) * cell - eye.position.x;
            float y = bottom + (j + 0.5f) * cell - eye.position.y;
            order[j * kGroundCells + i] = {x * x + y * y, j * n + i};
        }
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return Farther(a.first, b.first) || (!Farther(b.first, a.first) && a.second < b.second);
    });
    for (const auto& [distance, at] : order) {
        Polygon quad = {grid[at], grid[at + 1], grid[at + n + 1], grid[at + n]};
        PaintPolygon(ground, view, quad, true, sx, sy);
    }
}

void WorldView::DrawGrid(const host::World& world, const Projection& view, Raster& target) {
    Vec3 focus = FocusOf(world);
    float distance = Length(focus - view.eye().position);
    float step = distance < 14.0f ? 1.0f : distance < 56.0f ? 4.0f : 16.0f;
    float originX = std::round(focus.x / step) * step, originY = std::round(focus.y / step) * step;
    // The grid's points on the ground, in camera space, once each.
    constexpr int n = 2 * kGridHalfLines + 1;
    std::array<Vec3, n * n> points;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            float x = originX + (i - kGridHalfLines) * step;
            float y = originY + (j - kGridHalfLines) * step;
            points[j * n + i] = view.ToCamera({x, y, world.GroundHeight(x, y)});
        }
    }
    auto major = [&](float origin, int line) {
        return std::lround(origin / step + line - kGridHalfLines) % kGridMajorEvery == 0;
    };
    for (int line = 0; line < n; ++line) {
        SDL_Color colour = major(originX, line) ? kGridMajor : kGridLine;
        for (int k = 0; k + 1 < n; ++k) {
            DrawLine(target, view, points[k * n + line], points[(k + 1) * n + line], colour);
        }
        colour = major(originY, line) ? kGridMajor : kGridLine;
        for (int k = 0; k + 1 < n; ++k) {
            DrawLine(target, view, points[line * n + k], points[line * n + k + 1], colour);
        }
    }
}

void WorldView::DrawSolids(const host::World& world, const Projection& view, int32_t editedProp,
                           Raster& target) {
    std::vector<Solid> solids = SolidsOf(world, view.eye().position);
    const Solid* edited = nullptr;
    for (const Solid& solid : solids) {
        if (editedProp != 0 && solid.handle == editedProp) edited = &solid;
        DrawSolid(target, view, solid);
    }
    if (edited) DrawMark(target, view, *edited);  // over everything
}

}  // namespace sandbox::window
