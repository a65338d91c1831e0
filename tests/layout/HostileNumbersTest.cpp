// Hostile numbers, as a save may hold them (LOAD takes every finite float) and as a person may
// type them: `render` and `map` draw what can be drawn, or refuse with a message and write
// nothing; neither crashes nor hangs. Below them the window's renderer, which `render` and
// `sandbox --view` share, draws a world whose camera or props stand at no finite place.
#include <SDL.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "tests/layout/LayoutTest.h"
#include "tests/layout/PictureTest.h"
#include "tools/layout/Map.h"
#include "tools/sandbox/window/Looks.h"
#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Raster.h"
#include "tools/sandbox/window/Renderer.h"

namespace layout_test {
namespace {

constexpr float kLargest = std::numeric_limits<float>::max();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::chrono::seconds kLimit{60};

struct HostileSave {
    const char* name;
    std::vector<Words> records;
    int renderStatus;  // 0: drawn; 2: refused
};

class HostileSaveTest : public testing::TestWithParam<HostileSave> {
protected:
    InFolder folder_;
};

// Every prop the save holds shows on the render's map inset, in its model's colour, however
// little of it the camera can see.
TEST_P(HostileSaveTest, RenderDrawsWhatCanBeDrawnOrRefusesAndMapDrawsIt) {
    const HostileSave& save = GetParam();
    WriteFile("in.bin", SaveOf(save.records));

    std::optional<int> rendered = RunLayoutWithin({"render", "in.bin", "-o", "view.png"}, kLimit);
    ASSERT_TRUE(rendered.has_value()) << "render was still drawing after a minute";
    ASSERT_EQ(*rendered, save.renderStatus);
    if (save.renderStatus == 0) {
        Picture view(ReadFile("view.png"));
        ASSERT_TRUE(view.ok());
        SDL_Rect inset = sandbox::window::InsetLayoutFor(view.width(), view.height()).map;
        for (const Words& record : save.records) {
            EXPECT_TRUE(view.Holds(layout::ModelColour(record.model), inset.x, inset.y,
                                   inset.x + inset.w, inset.y + inset.h))
                << "model " << record.model << " is not on the map inset";
        }
    } else {
        Outcome refused = RunLayout({"render", "in.bin", "-o", "view.png"});
        EXPECT_NE(refused.err.find("--from and --at choose a view"), std::string::npos)
            << refused.err;
        EXPECT_EQ(Listing("."), std::vector<std::string>{"in.bin"});
    }

    std::optional<int> mapped = RunLayoutWithin({"map", "in.bin", "-o", "map.png"}, kLimit);
    ASSERT_TRUE(mapped.has_value()) << "map was still drawing after a minute";
    EXPECT_EQ(*mapped, 0);
    Picture map(ReadFile("map.png"));
    ASSERT_TRUE(map.ok());
    for (const Words& record : save.records) {
        EXPECT_TRUE(map.Holds(layout::ModelColour(record.model), 0, 0, layout::kMapWidth,
                              layout::kMapHeight))
            << "model " << record.model << " is not on the map";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSaveTest,
    testing::Values(
        HostileSave{"APropAtTheLargestFloat", {Record(1, 0, kLargest, 0, 0)}, 0},
        HostileSave{"APropAtTheLowestFloat", {Record(1, 0, -kLargest, 0, 0)}, 0},
        HostileSave{"TwoProps1e20Apart", {Record(1, 0, 0, 0, 0), Record(2, 0, 1e20f, 0, 0)}, 0},
        HostileSave{"AQuaternionOf1e20", {Record(1, 0, 0, 0, 0, 1e20f, 0, 0, 1e20f)}, 0},
        // No float stands far enough back to see both: the render says how to see a part.
        HostileSave{"PropsAtBothEndsOfTheFloats",
                    {Record(1, 0, kLargest, 0, 0), Record(2, 0, -kLargest, 0, 0)},
                    2}),
    CaseName<HostileSave>);

struct Viewpoint {
    const char* name;
    std::vector<std::string> args;
    int status;
};

class ViewpointTest : public testing::TestWithParam<Viewpoint> {
protected:
    InFolder folder_;
};

TEST_P(ViewpointTest, IsAFiniteFloatOrRefused) {
    WriteFile("in.bin", SaveOf({Record(1, 0, 0, 0, 0), Record(2, 0, 3, 4, 0)}));
    std::vector<std::string> args = {"render", "in.bin", "-o", "view.png"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    std::optional<int> status = RunLayoutWithin(args, kLimit);
    ASSERT_TRUE(status.has_value()) << "render was still drawing after a minute";
    EXPECT_EQ(*status, GetParam().status);
    if (GetParam().status != 0) {
        Outcome refused = RunLayout(args);
        EXPECT_NE(refused.err.find("is no coordinate"), std::string::npos) << refused.err;
        EXPECT_EQ(Listing("."), std::vector<std::string>{"in.bin"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewpointTest,
    testing::Values(
        Viewpoint{"FromNaN", {"--from", "nan", "0", "0", "--at", "0", "0", "0"}, 2},
        Viewpoint{"FromInfinity", {"--from", "inf", "0", "0", "--at", "0", "0", "0"}, 2},
        Viewpoint{"AtNaN", {"--from", "1", "2", "3", "--at", "0", "nan", "0"}, 2},
        Viewpoint{"FromBeyondTheFloats", {"--from", "1e39", "0", "0", "--at", "0", "0", "0"}, 2},
        Viewpoint{"FromTheLargestFloat", {"--from", "3.4e38", "0", "0", "--at", "0", "0", "0"}, 0},
        Viewpoint{"From1e20Away", {"--from", "0", "-1e20", "10", "--at", "0", "0", "0"}, 0}),
    CaseName<Viewpoint>);

// --- the window's renderer, on worlds no save makes but a play can: the editor's zoom has no
// stop, and a drag moves a prop as far as the mouse says ---

constexpr int kWidth = 320, kHeight = 180;
constexpr SDL_Color kHaze = {176, 196, 206, 255};

// A world of one prop of model 1 at the origin and the editor's camera on an anchor over it.
struct Scene {
    host::Input input;
    host::World world{input};

    Scene() {
        host::Prop prop;
        prop.handle = 1;
        prop.model = editor::kModelCatalogue[1];
        prop.createdWithFlag = true;
        world.props[1] = prop;
        host::Prop anchor;
        anchor.handle = 2;
        anchor.visible = false;
        world.props[2] = anchor;
        host::Camera camera;
        camera.handle = 3;
        camera.attachedTo = 2;
        camera.pointedAt = 2;
        camera.attachOffset = {0.0f, -10.0f, 10.0f};
        camera.fov = 50.0f;
        camera.active = true;
        world.cameras[3] = camera;
        world.scriptedCamerasActive = true;
    }
    host::Camera& camera() { return world.cameras[3]; }
};

bool SameColour(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Whether the map inset shows a pixel of the model's colour.
bool MapShows(const sandbox::window::Canvas& canvas, int model) {
    SDL_Rect inset = sandbox::window::InsetLayoutFor(kWidth, kHeight).map;
    SDL_Color colour = sandbox::window::ColourOf(looks::kModelLooks[model].colour);
    for (int y = inset.y; y < inset.y + inset.h; ++y) {
        for (int x = inset.x; x < inset.x + inset.w; ++x) {
            if (SameColour(canvas.At(x, y), colour)) return true;
        }
    }
    return false;
}

TEST(HostileWorld, ACameraAtNoFinitePlaceSeesHazeAndTheMapStillShowsTheProps) {
    for (float far : {kInfinity, -kInfinity, kNaN}) {
        Scene scene;
        scene.camera().attachOffset = {0.0f, far, far};
        sandbox::window::Canvas canvas(kWidth, kHeight, nullptr);
        ASSERT_TRUE(canvas.works());
        canvas.Draw(scene.world, {});
        EXPECT_TRUE(SameColour(canvas.At(kWidth / 2, 10), kHaze)) << far;
        EXPECT_TRUE(MapShows(canvas, 1)) << far;
    }
}

// A prop or the player at no finite place is left out; one at a finite place however far is
// drawn, the map scaled to show it beside the others.
TEST(HostileWorld, PropsAndThePlayerFarOffOrAtNoFinitePlaceLeaveTheOthersDrawn) {
    for (float far : {kInfinity, kNaN, 1e30f, kLargest}) {
        Scene scene;
        host::Prop stray = scene.world.props[1];
        stray.handle = 4;
        stray.model = editor::kModelCatalogue[2];
        stray.position = {far, -far, far};
        scene.world.props[4] = stray;
        scene.world.player.position = {far, far, 0.0f};
        sandbox::window::Canvas canvas(kWidth, kHeight, nullptr);
        canvas.Draw(scene.world, {});
        EXPECT_TRUE(MapShows(canvas, std::isfinite(far) ? 2 : 1)) << far;
    }
}

// --- the rasterizer the camera's view is painted with ---

constexpr SDL_Color kBackground = {10, 20, 30, 255};

struct Canvas64 {
    sandbox::window::OwnedRaster owned;
    Canvas64() {
        owned.Resize(64, 64);
        owned.raster().Clear(kBackground);
    }
    bool Untouched() {
        uint32_t background = sandbox::window::Raster::Pack(kBackground);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                if (owned.raster().At(x, y) != background) return false;
            }
        }
        return true;
    }
};

TEST(HostileRaster, APolygonWithACornerAtNoFinitePlacePaintsNothing) {
    for (float bad : {kNaN, kInfinity, -kInfinity}) {
        Canvas64 canvas;
        std::array<SDL_FPoint, 3> corners = {{{2, 2}, {60, 10}, {bad, 50}}};
        canvas.owned.raster().FillConvex(corners.data(), corners.size(), {200, 0, 0, 255});
        std::array<SDL_Vertex, 3> shaded = {{{{2, 2}, {255, 0, 0, 255}, {0, 0}},
                                             {{60, 10}, {0, 255, 0, 255}, {0, 0}},
                                             {{30, bad}, {0, 0, 255, 255}, {0, 0}}}};
        canvas.owned.raster().FillShaded(shaded.data(), shaded.size());
        canvas.owned.raster().Line({bad, 3}, {40, 40}, {255, 255, 255, 255});
        EXPECT_TRUE(canvas.Untouched()) << bad;
    }
}

// A row of a long thin triangle may cross it in a sliver much narrower than the pixel whose
// centre it covers; across the sliver the colour changes by a whole channel's range.
TEST(HostileRaster, ASliverPaintsItsPixelInAColourOfItsCorners) {
    sandbox::window::OwnedRaster owned;
    owned.Resize(4, 420);
    owned.raster().Clear(kBackground);
    std::array<SDL_Vertex, 3> sliver = {{{{0, 0}, {128, 128, 128, 255}, {0, 0}},
                                         {{1, 401}, {0, 0, 0, 255}, {0, 0}},
                                         {{1, 400}, {255, 255, 255, 255}, {0, 0}}}};
    owned.raster().FillShaded(sliver.data(), sliver.size());
    uint32_t pixel = owned.raster().At(0, 200);
    EXPECT_NE(pixel, sandbox::window::Raster::Pack(kBackground)) << "the sliver's pixel is painted";
    uint32_t red = pixel >> 16 & 0xFF;
    EXPECT_GE(red, 60u);
    EXPECT_LE(red, 200u);
}

// A line from far off the picture is cut to it: its walk takes no step outside, and ends.
TEST(HostileRaster, ALineFromFarAwayIsCutToThePicture) {
    for (float far : {1e30f, -1e30f, kLargest}) {
        Canvas64 canvas;
        canvas.owned.raster().Line({far, 10}, {20, 10}, {255, 255, 255, 255});
        canvas.owned.raster().Line({20, far}, {20, 5}, {255, 255, 255, 255});
        uint32_t white = sandbox::window::Raster::Pack({255, 255, 255, 255});
        EXPECT_EQ(canvas.owned.raster().At(20, 10), white) << far;
        EXPECT_EQ(canvas.owned.raster().At(far > 0 ? 63 : 0, 10), white) << far;
    }
    // Far off both ways: the cut keeps the line's direction, along y = x - 10.
    Canvas64 diagonal;
    diagonal.owned.raster().Line({1e30f, 1e30f}, {20, 10}, {255, 255, 255, 255});
    EXPECT_EQ(diagonal.owned.raster().At(40, 30),
              sandbox::window::Raster::Pack({255, 255, 255, 255}));
}

}  // namespace
}  // namespace layout_test
