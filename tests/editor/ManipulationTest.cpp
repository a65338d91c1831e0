// Dragging with the left button: MOVE relative to the camera's heading or up and down with
// SHIFT, ROTATE (CTRL) continuously or in SNAP steps, the locks, and the CTRL timing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "tests/editor/EditorFixture.h"

namespace editor_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Tests start with one spawned prop selected, the left button down and the cursor off the menu.
// The menu has already taken that press, so the next Drag acts on the prop.
class ManipulationTest : public EditorFixture {
protected:
    void SetUp() override {
        // The menu has to be drawn before Spawn can click its row, and the button is pressed last
        // because that click uses the same button.
        SwitchOnWithMenu();
        prop = Spawn();
        PressLeftButton();
    }
    // Looks the prop up by handle on each call, so it reads the host's present state.
    host::Prop& Edited() { return PropOf(prop); }
    // Rotates from the next tick on.
    void HoldCtrl() {
        host.input.SetKey(kVkControl, true);
        // CTRL is noticed at the end of this tick. Without it the next Drag would still slide the
        // prop instead of turning it.
        Tick();
    }
    int32_t prop = 0;
};

TEST_F(ManipulationTest, ThePressThatTheMenuSawDoesNotMoveTheProp) {
    // A whole tick with the button up makes the next press a new one. SetUp's press is already
    // used up, so without the release the first Drag below would move the prop.
    host.input.SetKey(kVkLeftButton, false);
    Tick();
    host::Vec3 start = Edited().position;
    host.input.SetKey(kVkLeftButton, true);
    Drag(125, 0);  // the menu sees this press: no drag yet
    EXPECT_EQ(Edited().position.x, start.x);
    Drag(125, 0);
    EXPECT_NE(Edited().position.x, start.x);
}

// Mouse counts go in and the expected change of position comes out, at 125 counts to one unit. For
// example, dy = -62 gives 62 / 125 = 0.496 along +y at heading 0, since moving the mouse up pushes
// the prop away from the camera.
struct MoveCase {
    const char* name;
    double heading;
    int32_t dx, dy;
    bool lockX, lockY, lockZ, shift;
    float moveX, moveY, moveZ;
};

class MoveTest : public ManipulationTest, public testing::WithParamInterface<MoveCase> {};

// Unlike panning, a drag converts the heading with the true degrees-to-radians factor. At 90
// degrees a drag to the right must give (0, 1) within 1e-5; the pan's divisor of 54.5 would miss x
// by about 0.08.
TEST_P(MoveTest, SlidesThePropRelativeToTheCamera) {
    const MoveCase& move = GetParam();
    FaceHeading(move.heading);
    editor.lockX = move.lockX;
    editor.lockY = move.lockY;
    editor.lockZ = move.lockZ;
    host.input.SetKey(kVkShift, move.shift);
    host::Vec3 start = Edited().position;
    float rotation[4];
    // Kept from before the drag, to show that a move leaves the saved rotation alone.
    std::copy(editor.transforms[0].rotation, editor.transforms[0].rotation + 4, rotation);
    Drag(move.dx, move.dy);

    host::Vec3 end = Edited().position;
    EXPECT_NEAR(end.x - start.x, move.moveX, 1e-5);
    EXPECT_NEAR(end.y - start.y, move.moveY, 1e-5);
    EXPECT_NEAR(end.z - start.z, move.moveZ, 1e-5);
    // The prop's position is held in three places: the host's world, its table row (row 0, as it
    // is the first prop) and the current edit. They must be exactly equal after a drag.
    EXPECT_THAT(editor.transforms[0].position, ElementsAre(end.x, end.y, end.z));
    EXPECT_THAT(editor.current.transform.position, ElementsAre(end.x, end.y, end.z));
    EXPECT_THAT(editor.transforms[0].rotation, ElementsAreArray(rotation));
}

// SHIFT sends vertical motion to z and drops sideways motion, so the heading no longer matters:
// ShiftRaises at 45 degrees ignores its dx of 30 and rises 250 / 125 = 2. The X and Y locks hold
// back world axes, not mouse directions.
INSTANTIATE_TEST_SUITE_P(
    Drags, MoveTest,
    testing::Values(
        MoveCase{"RightAtHeadingZero", 0, 125, 0, false, false, false, false, 1, 0, 0},
        MoveCase{"DownAtHeadingZero", 0, 0, 125, false, false, false, false, 0, -1, 0},
        MoveCase{"RightAtHeadingNinety", 90, 125, 0, false, false, false, false, 0, 1, 0},
        MoveCase{"DownAtHeadingNinety", 90, 0, 125, false, false, false, false, 1, 0, 0},
        MoveCase{"LeftAndUp", 0, -250, -62, false, false, false, false, -2, 0.496f, 0},
        MoveCase{"LockXKeepsX", 0, 125, 125, true, false, false, false, 0, -1, 0},
        MoveCase{"LockYKeepsY", 0, 125, 125, false, true, false, false, 1, 0, 0},
        MoveCase{"ShiftLowers", 0, 0, 125, false, false, false, true, 0, 0, -1},
        MoveCase{"ShiftIgnoresTheLocksOfXAndY", 0, 0, 125, true, true, false, true, 0, 0, -1},
        MoveCase{"ShiftIgnoresSidewaysMotion", 0, 125, 0, false, false, false, true, 0, 0, 0},
        MoveCase{"ShiftRaises", 45, 30, -250, false, false, false, true, 0, 0, 2},
        // The Z lock holds the height as X and Y hold theirs.
        MoveCase{"LockZKeepsTheHeight", 0, 0, 125, false, false, true, true, 0, 0, 0},
        MoveCase{"LockZLeavesFlatMoves", 0, 125, 0, false, false, true, false, 1, 0, 0}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(ManipulationTest, TheDragBeatsTheOrbitWhenBothButtonsAreHeld) {
    Tick();  // the menu sees no new press: `clicked` is false
    host.input.SetKey(kVkRightButton, true);
    size_t mark = Mark();
    Drag(500, 0);
    EXPECT_THAT(CallsNamed("SET_CAM_ATTACH_OFFSET", mark), testing::IsEmpty());
    // An orbit would have turned the yaw by 500 / 500 = 1 radian.
    EXPECT_EQ(editor.orbitYaw, 0.0f);
    EXPECT_EQ(CallsNamed("GET_MOUSE_WHEEL", mark).size(), 1u);  // read by the drag, unused
}

TEST_F(ManipulationTest, NothingIsSentForAPropTheHostNoLongerHas) {
    // Removed from the world without telling the editor, which still has the handle selected. The
    // drag must notice this before it reads the mouse, hence no GET_MOUSE_INPUT below.
    host.world.props.erase(prop);
    size_t mark = Mark();
    Drag(125, 125);
    EXPECT_THAT(CallsNamed("GET_MOUSE_INPUT", mark), testing::IsEmpty());
    EXPECT_THAT(CallsNamed("SET_OBJECT_QUATERNION", mark), testing::IsEmpty());
}

// The mode a tick uses is the CTRL state seen at the end of the tick before.
TEST_F(ManipulationTest, CtrlTakesEffectFromTheNextTick) {
    // ctrl is the key's state during the tick; rotates is what that same tick should do, which
    // follows the ctrl of the step before.
    struct Step {
        bool ctrl;
        bool rotates;
    };
    // The third step is the first to rotate, because CTRL went down in the second. The fourth
    // still rotates although CTRL is up again.
    const Step steps[] = {
        {false, false}, {true, false}, {true, true}, {false, true}, {false, false}};
    for (const Step& step : steps) {
        host.input.SetKey(kVkControl, step.ctrl);
        size_t mark = Mark();
        Drag(10, 0);
        EXPECT_EQ(CallsNamed("SET_OBJECT_QUATERNION", mark).size(), step.rotates ? 1u : 0u);
        // Panning reads the camera's rotation once per tick. A move drag reads it a second time to
        // turn the mouse motion by the heading, which a rotation does not need.
        EXPECT_EQ(CallsNamed("GET_CAM_ROT", mark).size(), step.rotates ? 1u : 2u);
        // After the tick moveMode already holds the mode for the next one, so it follows ctrl and
        // not rotates.
        EXPECT_EQ(editor.moveMode, !step.ctrl);
    }
}

// The expected turns are changes in radians, added to the angles the editor had before the drag.
struct TurnCase {
    const char* name;
    int32_t dx, dy;
    bool lockX, lockY, shift;
    float turnX, turnY, turnZ;
};

class ContinuousRotateTest : public ManipulationTest,
                             public testing::WithParamInterface<TurnCase> {};

TEST_P(ContinuousRotateTest, TurnsOneRadianPerFiveHundredCounts) {
    const TurnCase& turn = GetParam();
    // SNAP is on after switch-on; left on, the drag would turn by a fixed step of about 0.196
    // whatever its length.
    editor.snap = false;
    editor.lockX = turn.lockX;
    editor.lockY = turn.lockY;
    // A start other than zero shows that a drag adds to the angle rather than replacing it:
    // Vertical ends at 0.25 - 1 = -0.75.
    editor.angleX = 0.25f;
    HoldCtrl();
    host.input.SetKey(kVkShift, turn.shift);
    host::Vec3 start = Edited().position;
    Drag(turn.dx, turn.dy);
    EXPECT_FLOAT_EQ(editor.angleX, 0.25f + turn.turnX);
    EXPECT_FLOAT_EQ(editor.angleY, turn.turnY);
    EXPECT_FLOAT_EQ(editor.angleZ, turn.turnZ);
    EXPECT_EQ(editor.snapCooldown, 0);
    EXPECT_EQ(Edited().position.x, start.x);
    // The quaternion the host holds must also be the one stored in the row and in the current
    // edit, or a later use of either would bring back an old rotation.
    EXPECT_THAT(editor.transforms[0].rotation, ElementsAreArray(Edited().quaternion));
    EXPECT_THAT(editor.current.transform.rotation, ElementsAreArray(Edited().quaternion));
}

// Here the locks stop mouse directions, not axes. Lock X blocks sideways motion, which turns about
// z, or about y with SHIFT; lock Y blocks vertical motion, which turns about x. So
// LockXIgnoresSideways still turns x by 250 / 500 = 0.5.
INSTANTIATE_TEST_SUITE_P(
    Drags, ContinuousRotateTest,
    testing::Values(TurnCase{"Sideways", 250, 0, false, false, false, 0, 0, 0.5f},
                    TurnCase{"SidewaysWithShift", 250, 0, false, false, true, 0, 0.5f, 0},
                    TurnCase{"Vertical", 0, -500, false, false, false, -1, 0, 0},
                    TurnCase{"Diagonal", 125, 125, false, false, false, 0.25f, 0, 0.25f},
                    TurnCase{"LockXIgnoresSideways", 250, 250, true, false, false, 0.5f, 0, 0},
                    TurnCase{"LockXWithShift", 250, 0, true, false, true, 0, 0, 0},
                    TurnCase{"LockYIgnoresVertical", 250, 250, false, true, false, 0, 0, 0.5f}),
    [](const testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST_F(ManipulationTest, EveryRotateTickSendsTheRotationEvenWithoutMotion) {
    HoldCtrl();
    size_t mark = Mark();
    Drag(0, 0);
    Drag(0, 0);
    auto sent = CallsNamed("SET_OBJECT_QUATERNION", mark);
    ASSERT_EQ(sent.size(), 2u);
    // Argument 4 is the quaternion's w part. With all angles zero it is 1, the rotation that turns
    // nothing.
    EXPECT_EQ(FloatArg(sent[1], 4), 1.0f);
}

TEST_F(ManipulationTest, SnapStepsEveryTenthTickOfASteadyDrag) {
    HoldCtrl();
    // A sixteenth of pi as a float. The expected angle is summed in the same float steps as the
    // editor's, which lets the loop compare exactly.
    const float step = 0.19634953f;
    float expected = 0.0f;
    for (int tick = 0; tick < 31; ++tick) {
        Drag(3, 0);
        // Tick 0 steps at once and sets the cooldown to 9. It reaches 0 at tick 9 and tick 10
        // steps again, so the 31 ticks hold four steps: 0, 10, 20 and 30.
        if (tick % 10 == 0) expected += step;
        EXPECT_EQ(editor.angleZ, expected) << "tick " << tick;
        EXPECT_EQ(editor.snapCooldown, 9 - tick % 10) << "tick " << tick;
    }
    EXPECT_EQ(editor.angleX, 0.0f);
}

TEST_F(ManipulationTest, SixteenSnapStepsMakeHalfATurn) {
    HoldCtrl();
    // Steps fall on ticks 0, 10 and so on up to 150, which makes 16, so the last of the 151 ticks
    // is needed. Sixteen rounded additions explain the tolerance on the angle.
    for (int tick = 0; tick < 151; ++tick) Drag(-1, 0);
    EXPECT_NEAR(editor.angleZ, -std::numbers::pi, 1e-5);
    // Half a turn about z: the quaternion's z part is -1 (or its negation, the same turn).
    EXPECT_NEAR(std::fabs(Edited().quaternion[2]), 1.0f, 1e-6);
}

// Both angles share one cooldown, so it may start only after both have been handled. Started by
// the first step, it would block the second.
TEST_F(ManipulationTest, ADiagonalSnapDragStepsBothAnglesInOneTick) {
    HoldCtrl();
    Drag(40, -7);
    EXPECT_EQ(editor.angleZ, 0.19634953f);
    EXPECT_EQ(editor.angleX, -0.19634953f);
    EXPECT_EQ(editor.snapCooldown, 9);
}

// The turns are signed counts of whole steps, and cooldown is the value left after the single
// drag.
struct SnapCase {
    const char* name;
    int32_t dx, dy;
    bool lockX, lockY, shift;
    int stepsX, stepsY, stepsZ;
    int32_t cooldown;
};

class SnapRotateTest : public ManipulationTest, public testing::WithParamInterface<SnapCase> {};

TEST_P(SnapRotateTest, OnlyTheSignOfTheDragCounts) {
    const SnapCase& snap = GetParam();
    editor.lockX = snap.lockX;
    editor.lockY = snap.lockY;
    HoldCtrl();
    host.input.SetKey(kVkShift, snap.shift);
    Drag(snap.dx, snap.dy);
    const float step = 0.19634953f;
    // The counts are -1, 0 or 1, so the product is exact and equality holds.
    EXPECT_EQ(editor.angleX, snap.stepsX * step);
    EXPECT_EQ(editor.angleY, snap.stepsY * step);
    EXPECT_EQ(editor.angleZ, snap.stepsZ * step);
    EXPECT_EQ(editor.snapCooldown, snap.cooldown);
}

// The cooldown starts only when a step was made. Still and LockXIgnoresSideways leave it at 0, so
// the next motion that counts would step without waiting.
INSTANTIATE_TEST_SUITE_P(
    Drags, SnapRotateTest,
    testing::Values(SnapCase{"Right", 1, 0, false, false, false, 0, 0, 1, 9},
                    SnapCase{"FarLeft", -900, 0, false, false, false, 0, 0, -1, 9},
                    SnapCase{"Down", 0, 2, false, false, false, 1, 0, 0, 9},
                    SnapCase{"RightWithShift", 5, 0, false, false, true, 0, 1, 0, 9},
                    SnapCase{"Still", 0, 0, false, false, false, 0, 0, 0, 0},
                    SnapCase{"LockXIgnoresSideways", 5, 0, true, false, false, 0, 0, 0, 0},
                    SnapCase{"LockYIgnoresVertical", 5, 5, false, true, false, 0, 0, 1, 9}),
    [](const testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.name); });

// Only rotating ticks count the cooldown down. Left at 8, it would take eight more rotating ticks
// to run out, and a steady drag would step on the ninth.
TEST_F(ManipulationTest, TheSnapCooldownWaitsWhileMoving) {
    HoldCtrl();
    Drag(5, 0);
    ASSERT_EQ(editor.snapCooldown, 9);
    host.input.SetKey(kVkControl, false);
    Tick();  // still rotating: the mode switches at the end of this tick
    ASSERT_EQ(editor.snapCooldown, 8);
    Drag(5, 0);
    Drag(5, 0);
    EXPECT_EQ(editor.snapCooldown, 8);
}

// Deleting the second prop selects the first again but leaves the editor's angles as they were.
// The first rotating tick then sends those angles, even with no motion: angleZ = 1 gives z = sin
// 0.5 and w = cos 0.5.
TEST_F(ManipulationTest, AfterADeleteTheFirstRotateGivesThePreviousPropTheCurrentAngles) {
    int32_t first = prop;
    Spawn();
    editor.angleZ = 1.0f;
    ClickRow(kDelete);
    ASSERT_EQ(editor.selected, first);
    // Still unturned here, so the delete sent no rotation itself and the change checked below
    // comes from the rotating tick.
    ASSERT_THAT(PropOf(first).quaternion, ElementsAre(0.0f, 0.0f, 0.0f, 1.0f));
    PressLeftButton();
    HoldCtrl();
    Drag(0, 0);
    EXPECT_NEAR(PropOf(first).quaternion[2], std::sin(0.5), 1e-6);
    EXPECT_NEAR(PropOf(first).quaternion[3], std::cos(0.5), 1e-6);
    EXPECT_EQ(editor.transforms[0].rotation[2], PropOf(first).quaternion[2]);
}

// After CLEAR the selected prop is untracked: a drag still edits it in the world, but writes
// no row (the row before the table would be the end of the placements).
class UntrackedEditTest : public ManipulationTest, public testing::WithParamInterface<bool> {};

TEST_P(UntrackedEditTest, EditsThePropButNoRow) {
    bool rotate = GetParam();
    ClickRow(kClear);
    PressLeftButton();
    if (rotate) HoldCtrl();
    editor.snap = false;
    // Known values in the last placement rows, different in each, so that a write to the row
    // before the transforms would show up as a changed number.
    for (int row = 95; row < 100; ++row) editor.placements[row] = {row, -row};
    editor::Transform before[editor::kTableRows];
    std::copy(std::begin(editor.transforms), std::end(editor.transforms), before);
    host::Vec3 start = Edited().position;

    Drag(125, 125);
    // Index -1 means no row belongs to the prop, so the editor has to test for it before it stores
    // a transform.
    EXPECT_EQ(editor.lastIndex, -1);
    for (int row = 95; row < 100; ++row) {
        EXPECT_EQ(editor.placements[row].modelIndex, row);
        EXPECT_EQ(editor.placements[row].roomKey, -row);
    }
    for (int row = 0; row < 100; ++row) {
        // Compares raw bytes, so even a change from 0 to -0, which float equality would let
        // through, is caught.
        EXPECT_EQ(std::memcmp(&editor.transforms[row], &before[row], sizeof before[row]), 0) << row;
    }
    if (rotate) {
        // A w part other than 1 means the prop really turned; otherwise the untouched rows would
        // prove nothing.
        EXPECT_NE(Edited().quaternion[3], 1.0f);
        EXPECT_THAT(editor.current.transform.rotation, ElementsAreArray(Edited().quaternion));
    } else {
        EXPECT_NE(Edited().position.x, start.x);
        EXPECT_EQ(editor.current.transform.position[0], Edited().position.x);
    }
}

// Both modes are run because they store different halves of a row: a move writes the position and
// a rotation writes the quaternion.
INSTANTIATE_TEST_SUITE_P(Modes, UntrackedEditTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Rotate" : "Move";
                         });

}  // namespace
}  // namespace editor_test
