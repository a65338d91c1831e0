// F12 switches the editor on and off, building and tearing down the free-camera rig.
#include <cmath>

#include "tests/editor/EditorFixture.h"

namespace editor_test {
namespace {

using testing::ElementsAre;

// The tests look at two things: the native calls made since a mark, which fix the order of the
// steps, and the state of the simulated world, which shows their effect.
class ActivationTest : public EditorFixture {};

TEST_F(ActivationTest, SwitchOnTakesControlAndBuildsTheRigAtThePlayer) {
    size_t mark = Mark();
    SwitchOn();
    std::vector<std::string> names = NamesSince(mark);
    // The switch-on ends with the fade; the rest of the tick follows it.
    names.resize(27);
    // The first 23 names are the switch-on, the last four the start of the same tick's normal
    // work. Had fewer than 27 calls been made, resize would have padded the list with empty names
    // and the match would fail. The camera and the object must both exist before the attach and
    // point calls that join them.
    EXPECT_THAT(
        names,
        ElementsAre("NETWORK_IS_GAME_RANKED", "GET_PLAYER_ID", "CONVERT_INT_TO_PLAYERINDEX",
                    "GET_PLAYER_CHAR", "REQUEST_STREAMED_TXD", "DISPLAY_RADAR", "DISPLAY_HUD",
                    "SET_PLAYER_CONTROL_FOR_NETWORK", "SET_PLAYER_CONTROL", "GET_CHAR_COORDINATES",
                    "CREATE_CAM", "SET_CAM_POS", "CREATE_OBJECT", "SET_OBJECT_DYNAMIC",
                    "SET_OBJECT_VISIBLE", "ATTACH_CAM_TO_OBJECT", "POINT_CAM_AT_OBJECT",
                    "SET_CAM_ATTACH_OFFSET", "SET_CAM_FOV", "SET_CAM_ACTIVE", "SET_CAM_PROPAGATE",
                    "ACTIVATE_SCRIPTED_CAMS", "DO_SCREEN_FADE_IN",
                    // the first active tick goes on: the menu's texture check
                    "HAS_STREAMED_TXD_LOADED", "GET_CAM_ROT", "GET_OBJECT_COORDINATES",
                    "SET_OBJECT_COORDINATES"));

    const host::World& world = host.world;
    EXPECT_TRUE(editor.active);
    EXPECT_FALSE(world.player.control);
    // These are arguments 1 and 2 of SET_PLAYER_CONTROL_FOR_NETWORK; the switch-off sends 1 for
    // both.
    EXPECT_THAT(world.player.networkControl, ElementsAre(0, 0));
    EXPECT_FALSE(world.hudShown);
    EXPECT_FALSE(world.radarShown);
    EXPECT_TRUE(world.textureRequested);
    EXPECT_TRUE(world.scriptedCamerasActive);
    EXPECT_EQ(world.fadeInRequests, 1);
    EXPECT_EQ(world.lastFadeInDuration, 500);

    host::Prop& anchor = Anchor();
    EXPECT_EQ(anchor.model, 0xD55EC9B8u);
    EXPECT_FALSE(anchor.createdWithFlag);
    EXPECT_FALSE(anchor.dynamic);
    EXPECT_FALSE(anchor.visible);
    EXPECT_EQ(anchor.position.x, world.player.position.x);
    EXPECT_EQ(anchor.position.y, world.player.position.y);
    EXPECT_EQ(anchor.position.z, world.player.position.z);

    host::Camera& camera = EditorCamera();
    EXPECT_EQ(camera.type, 14);
    EXPECT_EQ(camera.attachedTo, editor.cameraAnchor);
    // The camera hangs on the anchor and also looks at it, so moving the anchor carries the whole
    // rig and the attach offset sets the viewing angle.
    EXPECT_EQ(camera.pointedAt, editor.cameraAnchor);
    EXPECT_EQ(camera.fov, 50.0f);
    EXPECT_TRUE(camera.active);
    EXPECT_TRUE(camera.propagate);
    EXPECT_EQ(camera.position.x, world.player.position.x);

    // Radius 4.4 at pitch 2 and yaw 0: about 1.83 along +Y and 4.0 up, each factor a float.
    EXPECT_EQ(camera.attachOffset.x, 0.0f);
    // cos(2.0) is about -0.416, so the leading minus makes the offset positive. The cast comes
    // before the multiplication because a product formed in double and rounded once could differ
    // in the last bit and break the exact comparison.
    EXPECT_EQ(camera.attachOffset.y, -4.4f * static_cast<float>(std::cos(2.0)));
    EXPECT_EQ(camera.attachOffset.z, 4.4f * static_cast<float>(std::sin(2.0)));
    // The exact checks repeat a formula; these two pin the resulting numbers.
    EXPECT_NEAR(camera.attachOffset.y, 1.831, 0.001);
    EXPECT_NEAR(camera.attachOffset.z, 4.001, 0.001);
}

TEST_F(ActivationTest, SwitchOffGivesControlBackAndRemovesTheRig) {
    SwitchOn();
    // Both handles are kept so that the test can look for the removed camera and object
    // afterwards.
    int32_t camera = editor.camera;
    int32_t anchor = editor.cameraAnchor;
    size_t mark = Mark();
    host.input.TapKey(kVkF12);
    Tick();
    // The list is not cut here: the fade must be the tick's last call, so no work of the active
    // editor follows a switch-off.
    EXPECT_THAT(
        NamesSince(mark),
        ElementsAre("NETWORK_IS_GAME_RANKED", "GET_PLAYER_ID", "CONVERT_INT_TO_PLAYERINDEX",
                    "GET_PLAYER_CHAR", "SET_PLAYER_CONTROL_FOR_NETWORK", "SET_PLAYER_CONTROL",
                    "ACTIVATE_SCRIPTED_CAMS", "SET_CAM_ACTIVE", "SET_CAM_PROPAGATE", "DESTROY_CAM",
                    "DELETE_OBJECT", "DISPLAY_RADAR", "DISPLAY_HUD", "DO_SCREEN_FADE_IN"));
    // The indices follow the list above: 4 is the network control, 6 the scripted cameras, 7 and 8
    // the camera's active and propagate flags, 9 its destruction and 10 the anchor's deletion.
    auto calls = CallsSince(mark);
    EXPECT_THAT((std::vector<int32_t>{IntArg(calls[4], 1), IntArg(calls[4], 2)}),
                ElementsAre(1, 1));
    EXPECT_THAT((std::vector<int32_t>{IntArg(calls[6], 0), IntArg(calls[6], 1)}),
                ElementsAre(0, 0));
    EXPECT_EQ(IntArg(calls[7], 0), camera);
    EXPECT_FALSE(BoolArg(calls[7], 1));
    EXPECT_FALSE(BoolArg(calls[8], 1));
    EXPECT_EQ(IntArg(calls[9], 0), camera);
    EXPECT_EQ(calls[10].args[0].inValue, anchor);

    host::World& world = host.world;
    EXPECT_FALSE(editor.active);
    EXPECT_TRUE(world.player.control);
    EXPECT_THAT(world.player.networkControl, ElementsAre(1, 1));
    EXPECT_TRUE(world.hudShown);
    EXPECT_TRUE(world.radarShown);
    EXPECT_FALSE(world.scriptedCamerasActive);
    EXPECT_EQ(world.fadeInRequests, 2);  // a fade-in both ways, though nothing faded out
    EXPECT_EQ(world.FindCamera(camera), nullptr);
    EXPECT_EQ(world.FindProp(anchor), nullptr);
    // A non-zero handle is therefore no sign that a rig exists.
    EXPECT_EQ(editor.camera, camera);  // the stale handle stays
}

TEST_F(ActivationTest, EachSwitchOnBuildsANewRigAndRestartsTheOrbit) {
    SwitchOn();
    int32_t firstCamera = editor.camera;
    int32_t firstAnchor = editor.cameraAnchor;
    // Values unlike the starting 2, 2 and 0, so that a missing reset would show.
    editor.orbitDistance = 9.0f;
    editor.orbitPitch = -1.0f;
    editor.orbitYaw = 3.0f;
    host.input.TapKey(kVkF12);
    Tick();
    SwitchOn();
    EXPECT_NE(editor.camera, firstCamera);
    EXPECT_NE(editor.cameraAnchor, firstAnchor);
    // One camera, not two: the first went with the switch-off.
    EXPECT_EQ(host.world.cameras.size(), 1u);
    EXPECT_EQ(editor.orbitDistance, 2.0f);
    EXPECT_EQ(editor.orbitPitch, 2.0f);
    EXPECT_EQ(editor.orbitYaw, 0.0f);
}

TEST_F(ActivationTest, TheTableSelectionAndTogglesOutliveASwitchOffAndOn) {
    SwitchOnWithMenu();
    int32_t prop = Spawn();
    ClickRow(kObject);
    ClickRow(kX);
    host.input.TapKey(kVkF12);
    Tick();
    SwitchOn();
    // One spawn leaves lastIndex at 0. Unlike the orbit, which restarts, the table, the selection,
    // the chosen model and the lock must come through the new switch-on unchanged.
    EXPECT_EQ(editor.lastIndex, 0);
    EXPECT_EQ(editor.selected, prop);
    EXPECT_EQ(editor.modelIndex, 1);
    EXPECT_TRUE(editor.lockX);
    EXPECT_NE(host.world.FindProp(prop), nullptr);  // props stay in the world while off
}

}  // namespace
}  // namespace editor_test
