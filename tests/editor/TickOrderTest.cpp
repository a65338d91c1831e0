// The order of one tick: the ranked guard, the F12 switch, then (while on) labels, save, load,
// menu, pan, spawn, mouse and mode; and the order in which the keys are polled.
#include <algorithm>

#include "tests/editor/EditorFixture.h"

namespace editor_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class TickOrderTest : public EditorFixture {};

TEST_F(TickOrderTest, InARankedGameNothingButTheRankedCheckHappens) {
    host.world.ranked = true;
    host.input.TapKey(kVkF12);
    size_t mark = Mark();
    Tick(3);
    EXPECT_THAT(NamesSince(mark), ElementsAre("NETWORK_IS_GAME_RANKED", "NETWORK_IS_GAME_RANKED",
                                              "NETWORK_IS_GAME_RANKED"));
    EXPECT_FALSE(editor.active);

    // F12 was never polled, so its press is still there for the first unranked tick.
    host.world.ranked = false;
    Tick();
    EXPECT_TRUE(editor.active);
}

TEST_F(TickOrderTest, ARankedGameFreezesAnEditorThatIsOn) {
    SwitchOnWithMenu();
    host.world.ranked = true;
    host.input.SetKey(kVkW, true);
    size_t mark = Mark();
    Tick();
    EXPECT_THAT(NamesSince(mark), ElementsAre("NETWORK_IS_GAME_RANKED"));
    EXPECT_TRUE(host.world.drawList.empty());
    EXPECT_TRUE(editor.active);
}

TEST_F(TickOrderTest, WhileOffATickOnlyChecksTheGameAndTheKey) {
    size_t mark = Mark();
    Tick(2);
    EXPECT_THAT(NamesSince(mark), ElementsAre("NETWORK_IS_GAME_RANKED", "NETWORK_IS_GAME_RANKED"));
    EXPECT_TRUE(editor.menuLabels.empty());
}

TEST_F(TickOrderTest, TheFirstActiveTickSetsTheTwelveLabels) {
    SwitchOn();
    EXPECT_THAT(
        editor.menuLabels,
        ElementsAre(testing::StrEq("X"), testing::StrEq("Y"), testing::StrEq("Z"),
                    testing::StrEq("SNAP"), testing::StrEq("MOVE"), testing::StrEq("SPAWN"),
                    testing::StrEq("CLONE"), testing::StrEq("OBJECT"), testing::StrEq("DELETE"),
                    testing::StrEq("LOAD"), testing::StrEq("SAVE"), testing::StrEq("CLEAR")));
    const char* const* before = editor.menuLabels.data();
    Tick(5);
    EXPECT_EQ(editor.menuLabels.size(), 12u);
    EXPECT_EQ(editor.menuLabels.data(), before);  // rewritten in place, not regrown
}

TEST_F(TickOrderTest, AnActiveTickRunsMenuThenPanThenEndsWithoutMouseWork) {
    SwitchOnWithMenu();
    size_t mark = Mark();
    Tick();
    std::vector<std::string> names = NamesSince(mark);
    ASSERT_GE(names.size(), 8u);
    EXPECT_THAT(
        std::vector<std::string>(names.begin(), names.begin() + 3),
        ElementsAre("NETWORK_IS_GAME_RANKED", "HAS_STREAMED_TXD_LOADED", "GET_MOUSE_POSITION"));
    EXPECT_THAT(std::vector<std::string>(names.end() - 5, names.end()),
                ElementsAre("GET_TEXTURE_FROM_STREAMED_TXD", "DRAW_SPRITE", "GET_CAM_ROT",
                            "GET_OBJECT_COORDINATES", "SET_OBJECT_COORDINATES"));
}

// The poll order decides which test sees a short press: a key's pressed bit goes to its first
// poll of the tick.
TEST_F(TickOrderTest, KeysArePolledInTheirFixedOrder) {
    SwitchOnWithMenu();
    host.input.recordPolls = true;
    Tick();
    EXPECT_THAT(host.input.polls,
                ElementsAre(kVkF12, kVkRightButton, kVkLeftButton, kVkRightButton, kVkW, kVkS, kVkA,
                            kVkD, kVkLeftButton, kVkRightButton, kVkControl));

    int32_t prop = Spawn();
    ASSERT_NE(host.world.FindProp(prop), nullptr);
    PressLeftButton();  // the menu takes the press; the drag polls from the next tick on
    host.input.polls.clear();
    Tick();
    EXPECT_THAT(host.input.polls,
                ElementsAre(kVkF12, kVkRightButton, kVkLeftButton, kVkRightButton, kVkW, kVkS, kVkA,
                            kVkD, kVkLeftButton, kVkShift, kVkControl));
}

TEST_F(TickOrderTest, ATappedRightButtonHidesTheMenuButDoesNotOrbit) {
    SwitchOnWithMenu();
    float yaw = editor.orbitYaw;
    host.input.TapKey(kVkRightButton);
    host.input.mouseDx = 250;
    size_t mark = Mark();
    Tick();
    EXPECT_TRUE(host.world.drawList.empty());
    // The menu's poll took the press; the mouse phase finds the button up.
    EXPECT_THAT(CallsNamed("SET_CAM_ATTACH_OFFSET", mark), testing::IsEmpty());
    EXPECT_EQ(editor.orbitYaw, yaw);
}

TEST_F(TickOrderTest, WithTheMenuHiddenATapOfTheLeftButtonReachesTheDrag) {
    SwitchOn();
    host.world.textureFramesLeft = 1000;  // the cursor's texture keeps streaming
    editor.spawnRequested = true;
    Tick();
    host::Prop& prop = PropOf(editor.selected);
    float x = prop.position.x;
    host.input.TapKey(kVkLeftButton);
    host.input.mouseDx = 125;
    Tick();
    EXPECT_NE(prop.position.x, x);
}

TEST_F(TickOrderTest, ShiftIsPolledOnlyByTheDragThatReadsIt) {
    SwitchOnWithMenu();
    int32_t handle = Spawn();
    float z = PropOf(handle).position.z;
    host.input.TapKey(kVkShift);
    host.input.SetKey(kVkRightButton, true);
    Tick(3);  // orbiting: nobody asks for SHIFT
    host.input.SetKey(kVkRightButton, false);
    PressLeftButton();
    Drag(0, 125);
    // The tap is still pending, so this drag moves the prop down instead of across.
    EXPECT_FLOAT_EQ(PropOf(handle).position.z, z - 1.0f);
}

TEST_F(TickOrderTest, AStaleClickBarsTheDragAndLetsTheRightButtonOrbit) {
    SwitchOnWithMenu();
    int32_t handle = Spawn();  // the click leaves `clicked` set
    ASSERT_TRUE(editor.clicked);
    host::Vec3 before = PropOf(handle).position;
    // The right button hides the menu, so nothing clears `clicked`.
    host.input.SetKey(kVkRightButton, true);
    host.input.SetKey(kVkLeftButton, true);
    host.input.mouseDx = 500;
    Tick();
    EXPECT_TRUE(editor.clicked);
    EXPECT_EQ(PropOf(handle).position.x, before.x);
    EXPECT_FLOAT_EQ(editor.orbitYaw, 1.0f);
}

TEST_F(TickOrderTest, AHeldLeftButtonWithNothingSelectedNeitherDragsNorOrbits) {
    SwitchOnWithMenu();
    ASSERT_EQ(editor.selected, -1);
    Tick();  // the menu sees no press: `clicked` is false
    host.input.SetKey(kVkLeftButton, true);
    host.input.SetKey(kVkRightButton, true);
    host.input.mouseDx = 500;
    size_t mark = Mark();
    Tick();
    EXPECT_FALSE(editor.clicked);
    EXPECT_THAT(CallsNamed("GET_MOUSE_INPUT", mark), testing::IsEmpty());
    EXPECT_EQ(editor.orbitYaw, 0.0f);
}

TEST_F(TickOrderTest, ASpawnClickIsCarriedOutInTheSameTick) {
    SwitchOnWithMenu();
    size_t mark = Mark();
    ClickRow(kSpawn);
    EXPECT_THAT(CallsNamed("CREATE_OBJECT", mark), testing::SizeIs(1));
    EXPECT_FALSE(editor.spawnRequested);
}

}  // namespace
}  // namespace editor_test
