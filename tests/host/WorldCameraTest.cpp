/*
 * Builds cameras and props through the same native calls the plug-in makes, then checks the
 * simulated world's camera records and the rotation it reports. The rig test runs a camera's whole
 * life: created, attached, aimed, switched on, moved with its anchor, destroyed. The parameterized
 * test sets a camera a known distance from a prop and compares the reported heading and pitch with
 * a table. The other two cover a camera whose target is gone and one that was never aimed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/host/WorldFixture.h"

namespace {

using WorldCameraTest = WorldFixture;

// The editor's rig: a camera attached to an anchor prop, pointed at it, set back by an offset.
TEST_F(WorldCameraTest, RigFollowsItsAnchor) {
    int32_t camera = 0, anchor = 0;
    InvokeNative("CREATE_CAM", int32_t{14}, &camera);
    InvokeNative("SET_CAM_POS", camera, 1.0f, 2.0f, 3.0f);
    InvokeNative("CREATE_OBJECT", 0xD55EC9B8u, 1.0f, 2.0f, 3.0f, &anchor, false);
    InvokeNative("ATTACH_CAM_TO_OBJECT", camera, anchor);
    InvokeNative("POINT_CAM_AT_OBJECT", camera, anchor);
    InvokeNative("SET_CAM_ATTACH_OFFSET", camera, -0.5f, 1.5f, 4.0f);
    InvokeNative("SET_CAM_FOV", camera, 50.0f);
    InvokeNative("SET_CAM_ACTIVE", camera, true);
    InvokeNative("SET_CAM_PROPAGATE", camera, true);
    InvokeNative("ACTIVATE_SCRIPTED_CAMS", int32_t{1}, int32_t{1});

    ASSERT_NE(camera, 0);
    // Cameras and props must not share a number here, or a call that mixed up its two handles
    // would still pass the checks below.
    ASSERT_NE(camera, anchor);
    const host::Camera& cam = world.cameras.at(camera);
    EXPECT_EQ(cam.type, 14);
    EXPECT_EQ(cam.attachedTo, anchor);
    EXPECT_EQ(cam.pointedAt, anchor);
    EXPECT_EQ(cam.fov, 50.0f);
    EXPECT_TRUE(cam.active);
    EXPECT_TRUE(cam.propagate);
    EXPECT_TRUE(world.scriptedCamerasActive);

    // Panning moves the anchor; the camera goes with it.
    InvokeNative("SET_OBJECT_COORDINATES", anchor, 10.0f, 20.0f, 30.0f);
    // The position is worked out from the anchor's place plus the attach offset, not from
    // SET_CAM_POS: 10 - 0.5 = 9.5, 20 + 1.5 = 21.5 and 30 + 4 = 34.
    host::Vec3 at = world.CameraPosition(cam);
    EXPECT_EQ(at.x, 9.5f);
    EXPECT_EQ(at.y, 21.5f);
    EXPECT_EQ(at.z, 34.0f);

    InvokeNative("ACTIVATE_SCRIPTED_CAMS", int32_t{0}, int32_t{0});
    InvokeNative("DESTROY_CAM", camera);
    EXPECT_FALSE(world.scriptedCamerasActive);
    EXPECT_EQ(world.FindCamera(camera), nullptr);
}

// The camera is real and only the prop is gone, so both links must keep 0, the value that stands
// for no prop.
TEST_F(WorldCameraTest, AttachingOrAimingAtADeadPropChangesNothing) {
    int32_t camera = 0;
    InvokeNative("CREATE_CAM", int32_t{14}, &camera);
    int32_t gone = DeletedProp();
    InvokeNative("ATTACH_CAM_TO_OBJECT", camera, gone);
    InvokeNative("POINT_CAM_AT_OBJECT", camera, gone);
    EXPECT_EQ(world.cameras.at(camera).attachedTo, 0);
    EXPECT_EQ(world.cameras.at(camera).pointedAt, 0);
}

// Angles are in degrees. Heading 0 looks along +Y and grows counterclockwise seen from above, so
// -X is 90 and +X is -90; pitch is positive upwards.
struct LookCase {
    const char* name;
    host::Vec3 look;  // from the camera to the prop it points at
    float heading, pitch;
};

class WorldCameraHeadingTest : public WorldFixture, public testing::WithParamInterface<LookCase> {};

TEST_P(WorldCameraHeadingTest, RotationFollowsTheLookDirection) {
    const LookCase& c = GetParam();
    int32_t camera = 0;
    int32_t target = CreateProp(100.0f, -50.0f, 12.0f);
    InvokeNative("CREATE_CAM", int32_t{14}, &camera);
    // Target minus look gives the camera's place. For AlongMinusX the camera stands at x = 105 and
    // looks back towards the prop at x = 100.
    InvokeNative("SET_CAM_POS", camera, 100.0f - c.look.x, -50.0f - c.look.y, 12.0f - c.look.z);
    InvokeNative("POINT_CAM_AT_OBJECT", camera, target);

    // No case expects -1, so an out the native failed to write shows up as a mismatch.
    float rx = -1, ry = -1, rz = -1;
    InvokeNative("GET_CAM_ROT", camera, &rx, &ry, &rz);
    EXPECT_NEAR(rz, c.heading, 1e-3);
    EXPECT_NEAR(rx, c.pitch, 1e-3);
    EXPECT_EQ(ry, 0.0f);

    // Forward for that heading, as the editor moves things, is where the camera looks.
    float flat = std::hypot(c.look.x, c.look.y);
    // StraightDown has no horizontal part, so there is no direction to compare and the divisions
    // below would be by zero.
    if (flat > 0) {
        double h = rz / 57.29578;
        EXPECT_NEAR(-std::sin(h), c.look.x / flat, 1e-5);
        EXPECT_NEAR(std::cos(h), c.look.y / flat, 1e-5);
    }
}

// Straight along -Y must read as +180, not -180, although both name the same direction. UpAndAhead
// rises 4 over a flat distance of 4, hence its pitch of 45.
INSTANTIATE_TEST_SUITE_P(
    WorldLook, WorldCameraHeadingTest,
    testing::Values(LookCase{"AlongPlusY", {0, 5, 0}, 0, 0},
                    LookCase{"AlongMinusX", {-5, 0, 0}, 90, 0},
                    LookCase{"AlongMinusY", {0, -5, 0}, 180, 0},
                    LookCase{"AlongPlusX", {5, 0, 0}, -90, 0},
                    LookCase{"BetweenPlusYAndMinusX", {-3, 3, 0}, 45, 0},
                    LookCase{"BetweenMinusYAndPlusX", {2, -2, 0}, -135, 0},
                    LookCase{"UpAndAhead", {0, 4, 4}, 0, 45},
                    // The rig right after switch-on: 1.83 along +Y and 4 up from the anchor.
                    LookCase{"EditorStartRig", {0, -1.8310461f, -4.0009087f}, 180, -65.40844f},
                    LookCase{"StraightDown", {0, 0, -3}, 0, -90}),
    [](const auto& info) { return std::string(info.param.name); });

// Starting the outs at -1 proves that the native writes zeros for such a camera instead of leaving
// the outs alone.
TEST_F(WorldCameraTest, UnaimedCameraReportsZeroRotation) {
    int32_t camera = 0;
    InvokeNative("CREATE_CAM", int32_t{14}, &camera);
    float rx = -1, ry = -1, rz = -1;
    InvokeNative("GET_CAM_ROT", camera, &rx, &ry, &rz);
    EXPECT_EQ(rx, 0.0f);
    EXPECT_EQ(ry, 0.0f);
    EXPECT_EQ(rz, 0.0f);
}

}  // namespace
