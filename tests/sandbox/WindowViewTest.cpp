// The eye and its projection: the scripted camera where the host has it, looking where the host
// says it looks, and a pinhole onto the screen; without a scripted camera a stand-in behind the
// player. Checked against the geometry itself, on worlds made by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "host/Input.h"
#include "host/World.h"
#include "tools/sandbox/window/View.h"

namespace {

using sandbox::window::Eye;
using sandbox::window::EyeOf;
using sandbox::window::Projection;
using sandbox::window::Vec3;

constexpr float kWidth = 1280, kHeight = 720;

// The editor's camera rig as the natives leave it: an invisible anchor, a scripted camera
// attached to it at an offset and pointed at it.
struct Rig {
    host::Input input;
    host::World world{input};
    Vec3 anchorAt;

    Rig(Vec3 anchor, Vec3 offset, float fov = 50.0f) : anchorAt(anchor) {
        host::Prop prop;
        prop.handle = 7;
        prop.position = anchor;
        prop.visible = false;
        world.props[prop.handle] = prop;
        host::Camera camera;
        camera.handle = 8;
        camera.attachedTo = camera.pointedAt = prop.handle;
        camera.attachOffset = offset;
        camera.fov = fov;
        camera.active = true;
        world.cameras[camera.handle] = camera;
        world.scriptedCamerasActive = true;
    }
};

struct RigCase {
    const char* name;
    Vec3 offset;
};
// The switch-on offset, and orbits around the anchor to other sides and heights.
constexpr RigCase kRigs[] = {
    {"as switched on: north of the anchor and above", {0.0f, 1.83f, 4.0f}},
    {"east of it, low", {5.0f, 0.0f, 1.0f}},
    {"south-west, high", {-3.0f, -3.0f, 9.0f}},
};

TEST(WindowView, TheEyeIsTheScriptedCameraLookingAtItsAnchor) {
    for (const RigCase& rig : kRigs) {
        SCOPED_TRACE(rig.name);
        Rig world({120.0f, -46.0f, 10.3f}, rig.offset);
        Eye eye = EyeOf(world.world);
        EXPECT_TRUE(eye.scripted);
        Vec3 expected = world.anchorAt + rig.offset;
        EXPECT_NEAR(eye.position.x, expected.x, 1e-4);
        EXPECT_NEAR(eye.position.y, expected.y, 1e-4);
        EXPECT_NEAR(eye.position.z, expected.z, 1e-4);
        EXPECT_FLOAT_EQ(eye.fovY, 50.0f);
        // The heading is the host's own, the one GET_CAM_ROT hands the editor.
        EXPECT_NEAR(eye.heading, world.world.CameraRotation(world.world.cameras.at(8)).z, 1e-3);

        Projection view(eye, kWidth, kHeight);
        std::optional<SDL_FPoint> anchor = view.Project(world.anchorAt);
        ASSERT_TRUE(anchor);
        EXPECT_NEAR(anchor->x, kWidth / 2, 0.5);
        EXPECT_NEAR(anchor->y, kHeight / 2, 0.5);

        // To the camera's right is right on screen, its up is up, and a level right stays level.
        std::optional<SDL_FPoint> right = view.Project(world.anchorAt + eye.right);
        std::optional<SDL_FPoint> up = view.Project(world.anchorAt + eye.up);
        ASSERT_TRUE(right && up);
        EXPECT_GT(right->x, anchor->x + 10);
        EXPECT_NEAR(right->y, anchor->y, 0.5);
        EXPECT_LT(up->y, anchor->y - 10);
        EXPECT_NEAR(eye.right.z, 0.0f, 1e-6);
    }
}

TEST(WindowView, TheFieldOfViewSpansTheScreenFromTopToBottom) {
    for (float fov : {30.0f, 50.0f, 70.0f}) {
        SCOPED_TRACE(fov);
        Rig world({0.0f, 0.0f, 10.0f}, {0.0f, -6.0f, 0.0f}, fov);  // looking level along +Y
        Eye eye = EyeOf(world.world);
        Projection view(eye, kWidth, kHeight);
        float half = fov / 2 * 3.14159265f / 180;
        float distance = 6.0f;
        std::optional<SDL_FPoint> top =
            view.Project(world.anchorAt + Vec3{0, 0, distance * std::tan(half)});
        std::optional<SDL_FPoint> bottom =
            view.Project(world.anchorAt - Vec3{0, 0, distance * std::tan(half)});
        ASSERT_TRUE(top && bottom);
        EXPECT_NEAR(top->y, 0.0f, 0.5);
        EXPECT_NEAR(bottom->y, kHeight, 0.5);
        // Behind the eye nothing lands on the screen.
        EXPECT_FALSE(view.Project(eye.position - eye.forward));
    }
}

TEST(WindowView, WithoutAScriptedCameraAStandInLooksAtThePlayerFromBehind) {
    host::Input input;
    host::World world(input);
    Eye eye = EyeOf(world);
    EXPECT_FALSE(eye.scripted);
    Vec3 player = world.player.position;
    EXPECT_LT(eye.position.y, player.y);  // south of the player, looking north
    EXPECT_GT(eye.position.z, player.z);
    EXPECT_NEAR(eye.heading, 0.0f, 1e-3);
    Projection view(eye, kWidth, kHeight);
    std::optional<SDL_FPoint> feet = view.Project(player);
    ASSERT_TRUE(feet);
    EXPECT_NEAR(feet->x, kWidth / 2, 0.5);
    EXPECT_GT(feet->y, kHeight / 2);
    EXPECT_LT(feet->y, kHeight);

    // A scripted camera that is not active, or scripted cameras switched off, changes nothing.
    Rig rig({0, 0, 10}, {0, 2, 4});
    rig.world.scriptedCamerasActive = false;
    EXPECT_FALSE(EyeOf(rig.world).scripted);
}

TEST(WindowView, APropTurnsAsItsQuaternionSays) {
    // A quarter turn about z takes the prop's front (+Y) to -X, as the host's headings count.
    const float s = std::sqrt(0.5f);
    const float quarter[4] = {0, 0, s, s};
    Vec3 front = sandbox::window::Rotate(quarter, {0, 1, 0});
    EXPECT_NEAR(front.x, -1.0f, 1e-6);
    EXPECT_NEAR(front.y, 0.0f, 1e-6);
    const float identity[4] = {0, 0, 0, 1};
    Vec3 same = sandbox::window::Rotate(identity, {0.3f, -2.0f, 5.0f});
    EXPECT_FLOAT_EQ(same.x, 0.3f);
    EXPECT_FLOAT_EQ(same.y, -2.0f);
    EXPECT_FLOAT_EQ(same.z, 5.0f);
}

}  // namespace
