// W, A, S and D pan the anchor relative to the camera's heading; the right button orbits the
// camera around the anchor and the wheel zooms.
#include <cmath>

#include "tests/editor/EditorFixture.h"

namespace editor_test {
namespace {

// Starts with the editor on, its menu drawn and no key held, so a test's first Tick shows just the
// effect of the input it sets.
class CameraNavigationTest : public EditorFixture {
protected:
    void SetUp() override {
        SwitchOnWithMenu();
        host.input.cursorX = 0.3f;  // off the menu
    }
    // The last camera offset the editor sent.
    host::Vec3 SentOffset() {
        // Searches the calls since the host was made, so the last entry is the one that counts.
        // EXPECT is used because ASSERT returns without a value and would not compile here; the
        // empty result keeps sent.back() from being reached on an empty list.
        auto sent = CallsNamed("SET_CAM_ATTACH_OFFSET");
        EXPECT_FALSE(sent.empty());
        if (sent.empty()) return {};
        return {FloatArg(sent.back(), 1), FloatArg(sent.back(), 2), FloatArg(sent.back(), 3)};
    }
};

// For WAndD at heading 0 both factors are 1, so with the distance of 3 used below the anchor
// should move 0.12 along x and 0.12 along y.
struct PanCase {
    const char* name;
    std::vector<int> keys;
    double heading;   // degrees
    double forward;   // expected motion in units of 0.04 x orbit distance: along the pan's
    double sideways;  // "forward" (-sin a, cos a) and "right" (cos a, sin a), a = heading / 54.5
};

class PanTest : public CameraNavigationTest, public testing::WithParamInterface<PanCase> {};

TEST_P(PanTest, MovesTheAnchorOverTheGround) {
    const PanCase& pan = GetParam();
    FaceHeading(pan.heading);
    // Differs from the switch-on distance of 2, so a pan that ignored the current distance would
    // move 0.08 instead of 0.12 and fail.
    editor.orbitDistance = 3.0f;
    host::Vec3 start = Anchor().position;
    for (int key : pan.keys) host.input.SetKey(key, true);
    size_t mark = Mark();
    Tick();

    auto rotations = CallsNamed("GET_CAM_ROT", mark);
    ASSERT_EQ(rotations.size(), 1u);
    // Argument 3 receives the heading in degrees. Checking it shows that FaceHeading turned the
    // host's camera as intended, before the pan's own conversion is judged.
    for (const host::NativeWrite& write : rotations[0].writes) {
        if (write.argIndex == 3) {
            EXPECT_NEAR(__builtin_bit_cast(float, write.bits), pan.heading, 1e-3);
        }
    }

    // The pan divides by 54.5, not by 57.2958, so its axes are slightly off the true heading. At
    // 90 degrees a is 1.651, and W moves the anchor by about (-0.1196, -0.0097) instead of (-0.12,
    // 0).
    double a = pan.heading / 54.5;
    double step = 0.04 * 3.0;
    double dx = step * (-std::sin(a) * pan.forward + std::cos(a) * pan.sideways);
    double dy = step * (std::cos(a) * pan.forward + std::sin(a) * pan.sideways);
    host::Vec3 end = Anchor().position;
    EXPECT_NEAR(end.x - start.x, dx, 1e-5);
    EXPECT_NEAR(end.y - start.y, dy, 1e-5);
    EXPECT_EQ(end.z, start.z);  // the height never changes
}

// Opposite keys do not cancel out: S beats W and D beats A. Keys on different axes add up, so W
// with D goes further than either alone.
INSTANTIATE_TEST_SUITE_P(
    Keys, PanTest,
    testing::Values(PanCase{"W", {kVkW}, 0.0, 1, 0}, PanCase{"S", {kVkS}, 0.0, -1, 0},
                    PanCase{"A", {kVkA}, 0.0, 0, -1}, PanCase{"D", {kVkD}, 0.0, 0, 1},
                    PanCase{"WAndSGoBack", {kVkW, kVkS}, 0.0, -1, 0},
                    PanCase{"AAndDGoRight", {kVkA, kVkD}, 0.0, 0, 1},
                    PanCase{"WAndD", {kVkW, kVkD}, 0.0, 1, 1},
                    PanCase{"WTurned", {kVkW}, 90.0, 1, 0}, PanCase{"DTurned", {kVkD}, 90.0, 0, 1},
                    PanCase{"STurnedBack", {kVkS}, -135.0, -1, 0}),
    [](const testing::TestParamInfo<PanCase>& info) { return std::string(info.param.name); });

// The distance is left at its switch-on value of 2, which gives a step of 0.08. The sine of 0 is
// exactly 0, so x can be compared for equality.
TEST_F(CameraNavigationTest, WAtHeadingZeroMovesTheAnchorAlongYByFourHundredthsOfTheDistance) {
    FaceHeading(0.0);
    host::Vec3 start = Anchor().position;
    host.input.SetKey(kVkW, true);
    Tick();
    EXPECT_EQ(Anchor().position.x, start.x);
    EXPECT_FLOAT_EQ(Anchor().position.y, start.y + 0.04f * 2.0f);
}

// The position is read from the host and written back unchanged, so the three coordinates must
// match exactly.
TEST_F(CameraNavigationTest, EveryTickSetsTheAnchorEvenWithoutAKey) {
    host::Vec3 start = Anchor().position;
    size_t mark = Mark();
    Tick();
    auto sets = CallsNamed("SET_OBJECT_COORDINATES", mark);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(IntArg(sets[0], 0), editor.cameraAnchor);
    EXPECT_EQ(FloatArg(sets[0], 1), start.x);
    EXPECT_EQ(FloatArg(sets[0], 2), start.y);
    EXPECT_EQ(FloatArg(sets[0], 3), start.z);
}

// TearDown still expects an empty log, so the two missing natives must not make the editor log
// anything either.
TEST_F(CameraNavigationTest, WithoutTheHostsReadsThePanStartsFromZero) {
    host.natives.Remove("GET_CAM_ROT");
    host.natives.Remove("GET_OBJECT_COORDINATES");
    host.input.SetKey(kVkD, true);
    Tick();
    // Heading 0 and an anchor read as the origin: D lands it at (0.08, 0, 0).
    EXPECT_FLOAT_EQ(Anchor().position.x, 0.08f);
    EXPECT_EQ(Anchor().position.y, 0.0f);
    EXPECT_EQ(Anchor().position.z, 0.0f);
}

// The wheel counts four times as much as the mouse: 125 counts add 4 x 125 / 500 = 1 to the
// distance of 2. Moving the mouse down lowers the pitch.
TEST_F(CameraNavigationTest, OrbitTurnsByOneRadianPerFiveHundredCountsAndZoomsWithTheWheel) {
    host.input.SetKey(kVkRightButton, true);
    host.input.mouseDx = 500;
    host.input.mouseDy = 500;
    host.input.wheel = 125;
    Tick();
    EXPECT_EQ(editor.orbitYaw, 1.0f);
    EXPECT_EQ(editor.orbitPitch, 1.0f);  // 2.0 - 1.0
    EXPECT_EQ(editor.orbitDistance, 3.0f);

    // Radius 2.2 x 3 along (-sin 1, -cos 1) at pitch 1.
    host::Vec3 offset = SentOffset();
    // With r = 2.2 x distance, the offset is (-r sin yaw cos pitch, -r cos yaw cos pitch, r sin
    // pitch), here about (-3.00, -1.93, 5.55).
    EXPECT_NEAR(offset.x, -6.6 * std::sin(1.0) * std::cos(1.0), 1e-5);
    EXPECT_NEAR(offset.y, -6.6 * std::cos(1.0) * std::cos(1.0), 1e-5);
    EXPECT_NEAR(offset.z, 6.6 * std::sin(1.0), 1e-5);
    // The simulated camera holds the sent value, so the call reached the editor's own camera.
    EXPECT_EQ(EditorCamera().attachOffset.z, offset.z);
}

TEST_F(CameraNavigationTest, TheOffsetIsResentEveryOrbitTickEvenWithoutMotion) {
    host.input.SetKey(kVkRightButton, true);
    size_t mark = Mark();
    Tick(3);
    EXPECT_EQ(CallsNamed("SET_CAM_ATTACH_OFFSET", mark).size(), 3u);
    EXPECT_EQ(editor.orbitDistance, 2.0f);
    EXPECT_EQ(editor.orbitPitch, 2.0f);
}

TEST_F(CameraNavigationTest, SmallMotionsAreSignedFractions) {
    host.input.SetKey(kVkRightButton, true);
    host.input.mouseDx = -3;
    host.input.mouseDy = 7;
    host.input.wheel = -1;
    Tick();
    // The quotient is taken in double and then rounded to float, and the exact comparisons depend
    // on that order. Integer division would turn all three motions into 0.
    EXPECT_EQ(editor.orbitYaw, static_cast<float>(-3 / 500.0));
    EXPECT_EQ(editor.orbitPitch, 2.0f - static_cast<float>(7 / 500.0));
    EXPECT_EQ(editor.orbitDistance, 2.0f + 4.0f * static_cast<float>(-1 / 500.0));
}

// The distance is not clamped at zero: 2 + 4 x -375 / 500 = -1. The radius becomes -2.2, which at
// pitch 2 puts the camera about 2.0 below the anchor.
TEST_F(CameraNavigationTest, ANegativeDistancePutsTheCameraOnTheOtherSide) {
    host.input.SetKey(kVkRightButton, true);
    host.input.wheel = -375;  // -3 units
    Tick();
    EXPECT_EQ(editor.orbitDistance, -1.0f);
    host::Vec3 offset = SentOffset();
    EXPECT_NEAR(offset.y, 2.2 * std::cos(2.0), 1e-5);  // -r cos 2 with r = -2.2
    EXPECT_NEAR(offset.z, -2.2 * std::sin(2.0), 1e-5);
}

}  // namespace
}  // namespace editor_test
