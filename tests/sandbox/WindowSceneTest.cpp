// What a player sees of the editor in the window's pictures, played through the real plug-in:
// a spawned prop where the camera's projection puts it, the mouse moving it the way it moves,
// a turned prop turning on screen, the prop being edited marked, the map turning with the
// camera, and the HUD where the natives put it. Measured on the picture, never pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/Menu.h"
#include "editor/ObjectTable.h"
#include "host/Input.h"
#include "tests/sandbox/WindowTestSupport.h"
#include "tools/ModelLooks.h"
#include "tools/sandbox/window/Looks.h"
#include "tools/sandbox/window/OrbitDistance.h"
#include "tools/sandbox/window/Renderer.h"
#include "tools/sandbox/window/Status.h"

namespace {

using namespace window_test;
using sandbox::window::LookOf;
using sandbox::window::Projection;
using sandbox::window::Renderer;
using sandbox::window::Vec3;

constexpr int kWidth = 640, kHeight = 360;
// The camera's view, left of the menu column.
constexpr SDL_Rect kView{0, 0, static_cast<int>(kWidth * 0.9), kHeight};
// Pans the anchor off the player (who stands where the editor switched on), so that a prop
// spawned there stands alone.
constexpr const char* kAwayFromThePlayer = "down D\nframes 20\nup D\n";

// Where the middle of a prop lands on the screen, by the camera's projection.
SDL_FPoint Projected(const host::World& world, const host::Prop& prop) {
    Projection view = Renderer::ViewOf(world, kWidth, kHeight);
    float height = LookOf(prop.model).height;
    Vec3 middle = prop.position + sandbox::window::Rotate(prop.quaternion, {0, 0, height / 2});
    std::optional<SDL_FPoint> at = view.Project(middle);
    EXPECT_TRUE(at) << "the prop is behind the camera";
    return at.value_or(SDL_FPoint{-1000, -1000});
}

SDL_Rect Around(SDL_FPoint at, int half) {
    return {static_cast<int>(at.x) - half, static_cast<int>(at.y) - half, 2 * half, 2 * half};
}

TEST(WindowScene, ASpawnedPropShowsWhereTheCamerasProjectionPutsIt) {
    PluginPlay play;
    play.Run(std::string(kEditorOn) + kAwayFromThePlayer + "click SPAWN\nframe\n",
             [](host::SimHost& host, sandbox::Player&) {
                 const host::Prop* prop = NewestPlaced(host.world);
                 ASSERT_NE(prop, nullptr);
                 Blob red = Find(Draw(host, kWidth, kHeight), kView, ModelZeroRed);
                 ASSERT_GT(red.count, 300) << "the prop does not show";
                 SDL_FPoint expected = Projected(host.world, *prop);
                 EXPECT_NEAR(red.x, expected.x, 0.04 * kWidth);
                 EXPECT_NEAR(red.y, expected.y, 0.04 * kWidth);
             });
}

TEST(WindowScene, DraggingTheMouseRightMovesThePropRightOnScreen) {
    PluginPlay play;
    play.Run(std::string(kEditorOn) + kAwayFromThePlayer +
                 "click SPAWN\ncursor 0.3 0.6\ndown LBUTTON\nframe\n",
             [](host::SimHost& host, sandbox::Player& player) {
                 Blob before = Find(Draw(host, kWidth, kHeight), kView, ModelZeroRed);
                 PlaySteps(player, "drag 25 0 4\nup LBUTTON\nframe\n");
                 Blob after = Find(Draw(host, kWidth, kHeight), kView, ModelZeroRed);
                 ASSERT_GT(before.count, 300);
                 ASSERT_GT(after.count, 300);
                 EXPECT_GT(after.x - before.x, 30) << "right on the mouse is right on screen";
                 EXPECT_LT(std::fabs(after.y - before.y), (after.x - before.x) / 3);
             });
}

TEST(WindowScene, ATurnedPropsOutlineTurns) {
    PluginPlay play;
    play.Run(std::string(kEditorOn) + kAwayFromThePlayer + "click SPAWN\ncursor 0.3 0.6\nframe\n",
             [](host::SimHost& host, sandbox::Player& player) {
                 Blob before = Find(Draw(host, kWidth, kHeight), kView, ModelZeroRed);
                 // CTRL rotates; with SNAP on, 31 frames of drag make four steps of 11.25 degrees.
                 PlaySteps(player,
                           "down CTRL\nframe\ndown LBUTTON\nframe\ndrag 40 0 31\nup LBUTTON\n"
                           "up CTRL\nframe\n");
                 Blob after = Find(Draw(host, kWidth, kHeight), kView, ModelZeroRed);
                 ASSERT_GT(before.count, 300);
                 ASSERT_GT(after.count, 300);
                 double turn = AxisTurn(before.angle, after.angle);
                 EXPECT_GT(turn, 20) << "from " << before.angle << " to " << after.angle;
                 EXPECT_LT(turn, 70) << "from " << before.angle << " to " << after.angle;
                 // It turned where it stands.
                 EXPECT_NEAR(after.x, before.x, 0.05 * kWidth);
                 EXPECT_NEAR(after.y, before.y, 0.05 * kWidth);
             });
}

TEST(WindowScene, ThePropBeingEditedIsMarkedAndTheMarkGoesBackAfterADelete) {
    PluginPlay play;
    // Two props of the same model, either side of the anchor; the second is edited.
    play.Run(std::string(kEditorOn) +
                 "down D\nframes 15\nup D\nclick SPAWN\ndown A\nframes 30\nup A\nclick SPAWN\n"
                 "down D\nframes 15\nup D\n",
             [&](host::SimHost& host, sandbox::Player& player) {
                 std::vector<const host::Prop*> props;
                 for (const auto& [handle, prop] : host.world.props) {
                     if (host::IsPlacedProp(prop)) props.push_back(&prop);
                 }
                 ASSERT_EQ(props.size(), 2u);
                 SDL_Rect first = Around(Projected(host.world, *props[0]), 60);
                 SDL_Rect second = Around(Projected(host.world, *props[1]), 60);
                 Picture picture = Draw(host, play.followed, kWidth, kHeight);
                 EXPECT_GT(Find(picture, second, MarkWhite).count, 40) << "the edited one";
                 EXPECT_EQ(Find(picture, first, MarkWhite).count, 0) << "the other one";

                 // DELETE takes the edited prop away; the editor edits the one before it.
                 PlaySteps(player, "click DELETE\nframe\n");
                 picture = Draw(host, play.followed, kWidth, kHeight);
                 EXPECT_GT(Find(picture, first, MarkWhite).count, 40);
             });
}

TEST(WindowScene, WithTheEditorOffNothingIsMarkedAndTheStatusEditsNothing) {
    PluginPlay play;
    play.Run(std::string(kEditorOn) + kAwayFromThePlayer + "click SPAWN\nframe\n",
             [&](host::SimHost& host, sandbox::Player& player) {
                 const sandbox::window::EditedPropTracker& edited = play.followed.edited;
                 int32_t spawned = edited.Handle();
                 ASSERT_NE(spawned, 0);

                 PlaySteps(player, "tap F12\nframe\n");  // off: the game's camera shows
                 EXPECT_EQ(edited.Handle(), 0);
                 EXPECT_EQ(sandbox::window::PlayStatus(host.world, host.frame(), edited.Handle())
                               .find("editing"),
                           std::string::npos);
                 Picture off = Draw(host, kWidth, kHeight);
                 EXPECT_GT(Find(off, kView, ModelZeroRed).count, 30) << "the prop still stands";
                 EXPECT_EQ(Find(off, {0, 0, kWidth, kHeight}, MarkWhite).count, 0);

                 PlaySteps(player, "tap F12\nframe\n");  // on again: the same prop is edited
                 EXPECT_EQ(edited.Handle(), spawned);
             });
}

// The zoom has no bound; the status says where the camera went when the distance reaches zero.
TEST(WindowScene, TheStatusSaysWhenTheZoomPutsTheCameraOnOrPastItsAnchor) {
    struct Case {
        const char* steps;  // after the editor is on, at the start distance 2.0
        float distance;
        const char* said;  // null: the status says nothing of the zoom
    } cases[] = {
        {"", 2.0f, nullptr},
        {"down RBUTTON\nwheel -120\nframe\nwheel -120\nframe\nup RBUTTON\nframe\n", 0.08f, nullptr},
        {"down RBUTTON\nwheel -250\nframe\nup RBUTTON\nframe\n", 0.0f, "at its anchor"},
        {"down RBUTTON\nwheel -120\nframe\nwheel -120\nframe\nwheel -120\nframe\nup RBUTTON\n"
         "frame\n",
         -0.88f, "zoom distance -0.88: the camera is past its anchor"},
        // Every switch-on starts the orbit afresh.
        {"down RBUTTON\nwheel -500\nframe\nup RBUTTON\ntap F12\nframe\ntap F12\nframe\n", 2.0f,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        PluginPlay play;
        play.Run(std::string(kEditorOn) + c.steps, [&](host::SimHost& host, sandbox::Player&) {
            const sandbox::window::OrbitDistanceTracker& distance = play.followed.distance;
            ASSERT_TRUE(distance.Distance());
            EXPECT_NEAR(*distance.Distance(), c.distance, 1e-5);
            std::string status =
                sandbox::window::PlayStatus(host.world, host.frame(), 0, distance.Distance());
            if (c.said) {
                EXPECT_NE(status.find(c.said), std::string::npos) << status;
            } else {
                EXPECT_EQ(status.find("zoom"), std::string::npos) << status;
            }
        });
    }
}

// The angle of a point around the map's middle, in degrees, screen y down.
double Bearing(const SDL_Rect& map, double x, double y) {
    return std::atan2(y - (map.y + map.h / 2.0), x - (map.x + map.w / 2.0)) * 180.0 / M_PI;
}

// Where the camera's heading puts a world point on a map that turns with it: its level look is
// up the map, its right is right.
double ExpectedBearing(const host::World& world, const host::Prop& prop) {
    sandbox::window::Eye eye = sandbox::window::EyeOf(world);
    Vec3 middle = sandbox::window::FocusOf(world);
    double h = eye.heading * M_PI / 180.0;
    double dx = prop.position.x - middle.x, dy = prop.position.y - middle.y;
    double across = dx * std::cos(h) + dy * std::sin(h);
    double ahead = -dx * std::sin(h) + dy * std::cos(h);
    return std::atan2(-ahead, across) * 180.0 / M_PI;
}

TEST(WindowScene, TheMapTurnsWhenTheCameraOrbits) {
    PluginPlay play;
    // A prop, then the anchor panned away from it: it stands off the map's middle.
    play.Run(std::string(kEditorOn) + "click SPAWN\n" + kAwayFromThePlayer + "frame\n",
             [](host::SimHost& host, sandbox::Player& player) {
                 SDL_Rect map = sandbox::window::InsetLayoutFor(kWidth, kHeight).map;
                 const host::Prop* prop = NewestPlaced(host.world);
                 ASSERT_NE(prop, nullptr);
                 Blob before = Find(Draw(host, kWidth, kHeight, true), map, ModelZeroRed);
                 double headingBefore = sandbox::window::EyeOf(host.world).heading;
                 double expectedBefore = ExpectedBearing(host.world, *prop);

                 // The right button held and the mouse to the right: the camera orbits.
                 PlaySteps(player, "down RBUTTON\nmouse 300 0\nframe\nup RBUTTON\nframe\n");
                 Blob after = Find(Draw(host, kWidth, kHeight, true), map, ModelZeroRed);
                 double headingAfter = sandbox::window::EyeOf(host.world).heading;

                 ASSERT_GT(before.count, 10);
                 ASSERT_GT(after.count, 10);
                 double bearingBefore = Bearing(map, before.x, before.y);
                 double bearingAfter = Bearing(map, after.x, after.y);
                 EXPECT_LT(Turn(bearingBefore, expectedBefore), 8);
                 EXPECT_LT(Turn(bearingAfter, ExpectedBearing(host.world, *prop)), 8);
                 double orbit = Turn(headingBefore, headingAfter);
                 EXPECT_GT(orbit, 20) << "the camera did not orbit";
                 EXPECT_NEAR(Turn(bearingBefore, bearingAfter), orbit, 8);
             });
}

// The player's figure is told from every model by its colour, and the legend names it.
TEST(WindowScene, ThePlayerHasAColourNoModelHasAndAnEntryInTheLegend) {
    const looks::Rgb you = sandbox::window::kPlayerColour;
    auto distance = [](looks::Rgb a, looks::Rgb b) {
        return std::hypot(double(a.r) - b.r, double(a.g) - b.g, double(a.b) - b.b);
    };
    for (int model = 0; model < editor::kModelCount; ++model) {
        EXPECT_GT(distance(you, looks::kModelLooks[model].colour), 60) << "model " << model;
    }

    host::Input input;
    host::World world(input);
    SDL_Rect legend = sandbox::window::InsetLayoutFor(kWidth, kHeight).legend;
    Picture picture = Draw(world, {}, kWidth, kHeight, true);
    Blob entry = Find(picture, legend, [&](SDL_Color c) {
        return distance({c.r, c.g, c.b}, you) < 12;
    });
    EXPECT_GT(entry.count, 10) << "no entry for the player in the legend";
    EXPECT_GT(entry.y, legend.y + legend.h * 0.9) << "below the models' entries";
}

// What the HUD's rects over a picture make of a pixel: each rect that covers it blended over
// what lies below, in the draw list's order.
SDL_Color Blended(const std::vector<host::DrawItem>& items, float x, float y, SDL_Color below) {
    double c[3] = {double(below.r), double(below.g), double(below.b)};
    for (const host::DrawItem& item : items) {
        if (item.kind != host::DrawItem::Kind::Rect) continue;
        if (std::fabs(x - item.x) > item.width / 2 || std::fabs(y - item.y) > item.height / 2) {
            continue;
        }
        double a = item.alpha / 255.0;
        double colour[3] = {double(item.red), double(item.green), double(item.blue)};
        for (int k = 0; k < 3; ++k) c[k] = colour[k] * a + c[k] * (1 - a);
    }
    return {Uint8(std::lround(c[0])), Uint8(std::lround(c[1])), Uint8(std::lround(c[2])), 255};
}

TEST(WindowScene, TheHudStandsWhereTheNativesPutItOverTheScene) {
    PluginPlay play;
    play.Run(std::string(kEditorOn) + "click SPAWN\ncursor 0.3 0.6\nframe\n",
             [](host::SimHost& host, sandbox::Player&) {
                 const std::vector<host::DrawItem>& items = host.world.drawList;
                 host::World bare = host.world;
                 bare.drawList.clear();
                 Picture scene = Draw(bare, host.natives.calls, kWidth, kHeight, true);
                 Picture shown = Draw(host.world, host.natives.calls, kWidth, kHeight, true);

                 int rects = 0, texts = 0, sprites = 0;
                 for (const host::DrawItem& item : items) {
                     if (item.kind == host::DrawItem::Kind::Rect) {
                         // Left of the middle, clear of the row's label.
                         float x = item.x - item.width * 0.35f, y = item.y;
                         int px = static_cast<int>(x * kWidth), py = static_cast<int>(y * kHeight);
                         SDL_Color expected = Blended(items, x, y, scene.At(px, py));
                         SDL_Color actual = shown.At(px, py);
                         SCOPED_TRACE("rect at " + std::to_string(item.x) + ", " +
                                      std::to_string(item.y));
                         EXPECT_NEAR(actual.r, expected.r, 3);
                         EXPECT_NEAR(actual.g, expected.g, 3);
                         EXPECT_NEAR(actual.b, expected.b, 3);
                         ++rects;
                     } else if (item.kind == host::DrawItem::Kind::Text) {
                         // Ink just below the text's point: centred around it or right of it.
                         int px = static_cast<int>(item.x * kWidth);
                         int py = static_cast<int>(item.y * kHeight);
                         SDL_Rect below{item.style.centred ? px - 12 : px, py, 24, 10};
                         auto ink = [](SDL_Color c) { return c.r > 200 && c.g > 200 && c.b > 200; };
                         EXPECT_GT(Find(shown, below, ink).count, Find(scene, below, ink).count)
                             << "text '" << item.text << "'";
                         ++texts;
                     } else {
                         // The cursor's tip is its top-left corner.
                         int px = static_cast<int>((item.x - item.width / 2) * kWidth);
                         int py = static_cast<int>((item.y - item.height / 2) * kHeight);
                         EXPECT_TRUE(MarkWhite(shown.At(px + 1, py + 3))) << "the cursor's tip";
                         ++sprites;
                     }
                 }
                 // The whole menu, the counter and the cursor were there to check.
                 EXPECT_GE(rects, editor::kMenuRowCount + 1);  // SNAP is on: its highlight
                 EXPECT_GE(texts, editor::kMenuRowCount + 2);
                 EXPECT_EQ(sprites, 1);
             });
}

}  // namespace
