// The editing angles behind a quaternion the editor built, and turns composed onto it: checked
// against the editor's own composition, through CLONE, which gives a prop the rotation of the
// current editing angles.
#include <cmath>
#include <numbers>

#include "tests/editor/EditorFixture.h"
#include "tests/layout/LayoutTest.h"
#include "tools/layout/Rotation.h"

namespace layout_test {
namespace {

using layout::EditingAngles;
using Status = layout::EditingAngles::Status;

// Drives a running editor to turn three angles into a quaternion, then checks the layout tool
// against it in two ways. The recovery tests pass that quaternion to RecoverAngles and send the
// recovered angles back through the editor, so that rotations can be compared even where the
// angles differ. The turn tests put it into a save, run move on the save and compare the result
// with what the editor builds for angleZ plus the turn. Both need the prop that SetUp spawns
// before CLONE is clicked.
constexpr float kSnapStep = 0.19634953f;
constexpr float kQuarterTurn = 1.5707964f;

class EditorRotationTest : public editor_test::EditorFixture {
protected:
    void SetUp() override {
        SwitchOnWithMenu();
        Spawn();
    }
    // The quaternion the editor gives a prop for these editing angles.
    std::array<float, 4> EditorQuaternion(float x, float y, float z) {
        // The angles are set before the click because CLONE takes those current at that moment.
        // The result is a copy, so a quaternion from one call survives the next call's change to
        // the pending prop.
        editor.angleX = x;
        editor.angleY = y;
        editor.angleZ = z;
        ClickRow(editor_test::kClone);
        const float* q = editor.pending.rotation;
        return {q[0], q[1], q[2], q[3]};
    }
    // q and -q are the same rotation.
    static void ExpectSameRotation(const std::array<float, 4>& a, const std::array<float, 4>& b,
                                   float tolerance) {
        // Each sum keeps the largest component gap, one for b and one for -b, and the sign is
        // chosen for all four components together. For (0, 0, 0.6, 0.8) against its negation, same
        // is 1.6 and opposite is 0, which passes; against (0, 0, -0.6, 0.8) they are 1.2 and 1.6,
        // which fails, as that is another rotation.
        float same = 0.0f, opposite = 0.0f;
        for (int i = 0; i < 4; ++i) {
            same = std::max(same, std::fabs(a[i] - b[i]));
            opposite = std::max(opposite, std::fabs(a[i] + b[i]));
        }
        EXPECT_LT(std::min(same, opposite), tolerance)
            << a[0] << " " << a[1] << " " << a[2] << " " << a[3] << " / " << b[0] << " " << b[1]
            << " " << b[2] << " " << b[3];
    }
    static EditingAngles Recover(const std::array<float, 4>& q) {
        float rotation[4] = {q[0], q[1], q[2], q[3]};
        return layout::RecoverAngles(rotation);
    }
};

struct Angles {
    const char* name;
    float x, y, z;
    Status status;
    bool principal;  // within the ranges the recovery gives: then the very same angles
};

// EditorRotationTest already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class AngleRecoveryTest : public EditorRotationTest, public testing::WithParamInterface<Angles> {};

TEST_P(AngleRecoveryTest, GivesAnglesThatBuildTheSameRotation) {
    const Angles& angles = GetParam();
    std::array<float, 4> q = EditorQuaternion(angles.x, angles.y, angles.z);
    EditingAngles recovered = Recover(q);
    EXPECT_EQ(recovered.status, angles.status);
    EXPECT_NEAR(recovered.length, 1.0, 1e-6);
    // Other cases reach the same rotation by different angles: 0.4 plus two whole turns is about
    // 12.97, outside what the recovery returns, so only the rebuilt rotation can be compared.
    if (angles.principal) {
        EXPECT_NEAR(recovered.x, angles.x, 2e-5);
        EXPECT_NEAR(recovered.y, angles.y, 2e-5);
        EXPECT_NEAR(recovered.z, angles.z, 2e-5);
    }
    // At the lock x and y turn about the same axis, so many pairs build one rotation; the recovery
    // must settle on the pair with x at 0.
    if (angles.status == Status::GimbalLock) {
        EXPECT_EQ(recovered.x, 0.0);
    }
    std::array<float, 4> rebuilt =
        EditorQuaternion(static_cast<float>(recovered.x), static_cast<float>(recovered.y),
                         static_cast<float>(recovered.z));
    ExpectSameRotation(rebuilt, q, 2e-6f);
}

// NearTheLock has z about 0.021 short of a quarter turn and must still give back all three angles;
// the Locked cases sit on it.
INSTANTIATE_TEST_SUITE_P(
    Angles, AngleRecoveryTest,
    testing::Values(Angles{"None", 0, 0, 0, Status::Recovered, true},
                    Angles{"EachAxis", 0.4f, -0.9f, 0.2f, Status::Recovered, true},
                    Angles{"LargeOnes", -2.5f, 3.0f, -1.2f, Status::Recovered, true},
                    Angles{"SnapSteps", 3 * kSnapStep, -7 * kSnapStep, 5 * kSnapStep,
                           Status::Recovered, true},
                    Angles{"NearTheLock", 1.1f, -0.6f, 1.55f, Status::Recovered, true},
                    Angles{"PastTheRanges", 4.0f, -5.0f, 2.5f, Status::Recovered, false},
                    Angles{"WholeTurnsMore", 0.4f + 4 * std::numbers::pi_v<float>, -0.9f, 0.2f,
                           Status::Recovered, false},
                    Angles{"LockedUp", 0.3f, -0.7f, kQuarterTurn, Status::GimbalLock, false},
                    Angles{"LockedDown", 0.8f, 0.5f, -kQuarterTurn, Status::GimbalLock, false}),
    CaseName<Angles>);

TEST(AngleRecoveryWithoutARotation, SaysSoAndGivesNoAngles) {
    struct Case {
        float q[4];
        Status status;
    };
    // The length decides: 1.0005 is still accepted, while (0.5, 0.5, 0.5, 0.4), about 0.954 long,
    // is not.
    for (const Case& c : std::vector<Case>{{{0, 0, 0, 2}, Status::NotUnit},
                                           {{0, 0, 0, 0}, Status::NotUnit},
                                           {{0.5f, 0.5f, 0.5f, 0.4f}, Status::NotUnit},
                                           {{0, 0, 0, 1.0005f}, Status::Recovered},
                                           {{0, 0, 0, NAN}, Status::NotUnit}}) {
        EditingAngles angles = layout::RecoverAngles(c.q);
        EXPECT_EQ(angles.status, c.status) << c.q[0] << " " << c.q[3];
    }
}

// A turn about the vertical composed onto a prop without angleY is the editor's rotation for
// angleZ plus the turn.
class TurnTest : public EditorRotationTest, public testing::WithParamInterface<double> {
protected:
    InFolder folder_;
};

TEST_P(TurnTest, ComposesAsTheEditorWouldTurnAngleZ) {
    double degrees = GetParam();
    float turn = static_cast<float>(degrees * std::numbers::pi / 180.0);
    const float angleX = 0.7f, angleZ = -0.4f;
    std::array<float, 4> q = EditorQuaternion(angleX, 0.0f, angleZ);
    WriteFile("in.bin", SaveOf({Record(1, 2, 3, 0, 5, q[0], q[1], q[2], q[3])}));
    Outcome run = RunLayout({"move", "in.bin", "--turn", std::to_string(degrees), "--about", "1",
                             "0", "-o", "out.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string out = ReadFile("out.bin");
    std::array<float, 4> turned = {FloatAt(out, 0, 3), FloatAt(out, 0, 4), FloatAt(out, 0, 5),
                                   FloatAt(out, 0, 6)};
    std::array<float, 4> expected = EditorQuaternion(angleX, 0.0f, angleZ + turn);
    // Compared component by component, unlike ExpectSameRotation, so a result with all four signs
    // flipped would fail here.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(turned[i], expected[i], 1e-6f) << i;
    // (3, 0) is 2 east of the point; turned counter-clockwise it lies 2 away in that direction.
    EXPECT_NEAR(FloatAt(out, 0, 0), 1 + 2 * std::cos(turn), 1e-5);
    // At 90 degrees the prop ends at (1, 2), at 180 at (-1, 0).
    EXPECT_NEAR(FloatAt(out, 0, 1), 2 * std::sin(turn), 1e-5);
    EXPECT_EQ(FloatAt(out, 0, 2), 5.0f);
}

// Covers both directions, a turn past a whole one, and 11.25 degrees, which is one kSnapStep. All
// five survive the six decimals std::to_string writes.
INSTANTIATE_TEST_SUITE_P(Degrees, TurnTest, testing::Values(90.0, -45.0, 180.0, 370.0, 11.25));

}  // namespace
}  // namespace layout_test
