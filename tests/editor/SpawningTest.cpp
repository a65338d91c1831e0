// SPAWN, CLONE, DELETE and CLEAR: props placed on the ground below the anchor or beside the
// edited prop, the table of tracked props as a stack, and the rotation built from the angles.
#include <array>
#include <cmath>

#include "editor/ObjectTable.h"
#include "tests/editor/EditorFixture.h"

namespace editor_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Indexed by the editor's model index, so the order of the entries is part of what the tests
// check: modelIndex 4 must create kModels[4], and the clone made after two clicks of OBJECT must
// carry kModels[2].
constexpr uint32_t kModels[13] = {0x64E8A2AB, 0xB11224A5, 0x9096996C, 0x571180C8, 0x5B76857D,
                                  0x3FF006F5, 0x3BF5F0E5, 0x6A299B19, 0x40433D8B, 0x4F9981BE,
                                  0xA2691108, 0xAC2F3ABC, 0xA7579118};

// The rotation about x by angleX, then about z, then about y, as a unit quaternion x, y, z, w,
// multiplied out in double precision.
std::array<double, 4> ExpectedRotation(double ax, double ay, double az) {
    using Q = std::array<double, 4>;  // x, y, z, w
    // The quaternion product with w kept last. The turn b acts first and a second, so swapping the
    // arguments gives another rotation as soon as two axes are involved.
    auto multiply = [](const Q& a, const Q& b) {
        return Q{a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                 a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                 a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                 a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    };
    // A unit quaternion holds the sine and cosine of half the angle: ax = 0.7 gives x = sin 0.35,
    // about 0.343, and w = cos 0.35, about 0.939.
    Q qx = {std::sin(ax / 2), 0, 0, std::cos(ax / 2)};
    Q qy = {0, std::sin(ay / 2), 0, std::cos(ay / 2)};
    Q qz = {0, 0, std::sin(az / 2), std::cos(az / 2)};
    // The rightmost factor acts first, so this reads from right to left as x, then z, then y.
    return multiply(multiply(qy, qz), qx);
}

class SpawningTest : public EditorFixture {
protected:
    // An editor that is off ignores everything but its switch, and ClickRow needs a menu to click
    // on, so both are brought up before each test.
    void SetUp() override { SwitchOnWithMenu(); }
    void PlaceAnchor(float x, float y, float z) { Anchor().position = {x, y, z}; }
};

// The place is rounded down, not toward zero: 10.7 becomes 10 and -3.2 becomes -4, where a plain
// cast to int would give -3. The negative coordinate is there to tell the two apart.
TEST_F(SpawningTest, ASpawnStandsOnTheGroundBelowTheAnchorAtWholeUnits) {
    PlaceAnchor(10.7f, -3.2f, 30.0f);
    editor.modelIndex = 4;
    size_t mark = Mark();
    int32_t handle = Spawn();

    auto probes = CallsNamed("GET_GROUND_Z_FOR_3D_COORD", mark);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(FloatArg(probes[0], 0), 10.7f);  // probed at the anchor's exact place
    EXPECT_EQ(FloatArg(probes[0], 1), -3.2f);
    EXPECT_EQ(FloatArg(probes[0], 2), 30.0f);

    auto creates = CallsNamed("CREATE_OBJECT", mark);
    ASSERT_EQ(creates.size(), 1u);
    // The argument is read back as a signed int, while several hashes, such as 0x9096996C, have
    // the top bit set. The cast lets both sides be compared as unsigned.
    EXPECT_EQ(static_cast<uint32_t>(IntArg(creates[0], 0)), kModels[4]);
    EXPECT_EQ(FloatArg(creates[0], 1), 10.0f);
    EXPECT_EQ(FloatArg(creates[0], 2), -4.0f);
    // The height belongs to the anchor's exact place, not to the rounded corner (10, -4) on which
    // the prop is put.
    float ground = host.world.GroundHeight(10.7f, -3.2f);
    EXPECT_EQ(FloatArg(creates[0], 3), ground);
    EXPECT_TRUE(BoolArg(creates[0], 5));

    host::Prop& prop = PropOf(handle);
    EXPECT_EQ(prop.health, 931.0f);
    EXPECT_TRUE(prop.invincible);
    EXPECT_TRUE(prop.frozen);
    EXPECT_FALSE(prop.dynamic);
    EXPECT_EQ(prop.roomKey, host.world.player.roomKey);
    EXPECT_TRUE(prop.existsOnAllMachines);
    EXPECT_FALSE(prop.canMigrate);
    EXPECT_THAT(prop.quaternion, ElementsAre(0.0f, 0.0f, 0.0f, 1.0f));

    // An empty table has lastIndex -1, so the first prop takes row 0. Handles, placements and
    // transforms share that row number, and `current` must hold the same values as the row just
    // written.
    EXPECT_EQ(editor.lastIndex, 0);
    EXPECT_EQ(editor.handles[0], handle);
    EXPECT_EQ(editor.placements[0].modelIndex, 4);
    EXPECT_EQ(editor.placements[0].roomKey, host.world.player.roomKey);
    EXPECT_THAT(editor.transforms[0].position, ElementsAre(10.0f, -4.0f, ground));
    EXPECT_THAT(editor.transforms[0].rotation, ElementsAre(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(editor.current.placement.modelIndex, 4);
    EXPECT_EQ(editor.current.placement.roomKey, host.world.player.roomKey);
    EXPECT_THAT(editor.current.transform.rotation, ElementsAre(0.0f, 0.0f, 0.0f, 1.0f));
    // A request left standing would make the next tick spawn once more.
    EXPECT_FALSE(editor.spawnRequested);
}

TEST_F(SpawningTest, ASpawnSendsItsCommandsInOrderAndPinsThePreviousProp) {
    int32_t first = Spawn();
    int32_t firstNetworkId = PropOf(first).networkId;
    // Marked after the first spawn, so that only the commands of the second are compared.
    size_t mark = Mark();
    int32_t second = Spawn();
    std::vector<std::string> names = NamesSince(mark);
    // The click's tick sends the menu's and the pan's commands before it spawns. The comparison
    // therefore starts at the spawn's first command and runs to the end, which also proves that
    // nothing is sent after the last one.
    auto start = std::find(names.begin(), names.end(), "GET_PLAYER_ID");
    ASSERT_NE(start, names.end());
    EXPECT_THAT(
        std::vector<std::string>(start, names.end()),
        ElementsAre("GET_PLAYER_ID", "CONVERT_INT_TO_PLAYERINDEX", "GET_PLAYER_CHAR",
                    "GET_KEY_FOR_CHAR_IN_ROOM", "DOES_OBJECT_EXIST", "GET_NETWORK_ID_FROM_OBJECT",
                    "SET_NETWORK_ID_CAN_MIGRATE", "GET_OBJECT_COORDINATES",
                    "GET_GROUND_Z_FOR_3D_COORD", "CREATE_OBJECT", "SET_OBJECT_HEALTH",
                    "SET_OBJECT_INVINCIBLE", "ADD_OBJECT_TO_INTERIOR_ROOM_BY_KEY",
                    "SET_OBJECT_QUATERNION", "SET_OBJECT_DYNAMIC", "SET_OBJECT_INVINCIBLE",
                    "FREEZE_OBJECT_POSITION", "GET_NETWORK_ID_FROM_OBJECT",
                    "SET_NETWORK_ID_EXISTS_ON_ALL_MACHINES", "SET_NETWORK_ID_CAN_MIGRATE"));
    // The first of the two calls bars the previously selected prop from migrating, the second the
    // new one.
    auto pinned = CallsNamed("SET_NETWORK_ID_CAN_MIGRATE", mark);
    EXPECT_EQ(IntArg(pinned[0], 0), firstNetworkId);
    EXPECT_FALSE(BoolArg(pinned[0], 1));
    EXPECT_EQ(IntArg(pinned[1], 0), PropOf(second).networkId);
    EXPECT_EQ(editor.lastIndex, 1);
    EXPECT_EQ(editor.selected, second);
}

// Both the editor's angles and the new prop's rotation must come out neutral: zeroing the angles
// only after the rotation was built from them would fail the quaternion check.
TEST_F(SpawningTest, ASpawnForgetsTheEditingAngles) {
    editor.angleX = 0.3f;
    editor.angleY = -1.0f;
    editor.angleZ = 2.0f;
    int32_t handle = Spawn();
    EXPECT_EQ(editor.angleX, 0.0f);
    EXPECT_EQ(editor.angleY, 0.0f);
    EXPECT_EQ(editor.angleZ, 0.0f);
    EXPECT_THAT(PropOf(handle).quaternion, ElementsAre(0.0f, 0.0f, 0.0f, 1.0f));
}

// A clone keeps the angles and builds its rotation from them: x acts first, then z, then y.
struct AnglesCase {
    // In radians, as std::sin and std::cos take them in ExpectedRotation.
    float x, y, z;
};

// WithParamInterface is added instead of deriving from TestWithParam, because the fixture already
// is a testing::Test and must not inherit a second one.
class CloneRotationTest : public SpawningTest, public testing::WithParamInterface<AnglesCase> {};

TEST_P(CloneRotationTest, TheCloneTurnsAsTheAnglesSay) {
    const AnglesCase& angles = GetParam();
    // The order matters twice: the clone needs a selected prop, or it falls back to a plain spawn,
    // and a spawn zeroes the angles, so they can be set only after it.
    Spawn();
    editor.angleX = angles.x;
    editor.angleY = angles.y;
    editor.angleZ = angles.z;
    // The comma operator finishes the click before `selected` is read, so this is the clone's
    // handle and not the source's.
    int32_t clone = (ClickRow(kClone), editor.selected);
    std::array<double, 4> expected = ExpectedRotation(angles.x, angles.y, angles.z);
    const float* sent = PropOf(clone).quaternion;
    // Floats just below 1 lie about 6e-8 apart, so the tolerance allows a few rounding steps. The
    // signs must agree too: the negated quaternion is the same turn but fails here.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(sent[i], expected[i], 2e-7) << i;
    // The source holds row 0 and the clone row 1. The stored rotation is compared without
    // tolerance, since it must be the very floats sent to the host.
    EXPECT_THAT(editor.transforms[1].rotation, ElementsAreArray(sent, 4));
    EXPECT_THAT(editor.current.transform.rotation, ElementsAreArray(sent, 4));
    EXPECT_EQ(editor.angleX, angles.x);
    EXPECT_EQ(editor.angleY, angles.y);
    EXPECT_EQ(editor.angleZ, angles.z);
}

// The cases with one angle show that each axis has the right sign and component. Only the cases
// with several angles can reveal a wrong order of the turns.
INSTANTIATE_TEST_SUITE_P(Angles, CloneRotationTest,
                         testing::Values(AnglesCase{0, 0, 0}, AnglesCase{0.7f, 0, 0},
                                         AnglesCase{0, 0.7f, 0}, AnglesCase{0, 0, 0.7f},
                                         AnglesCase{0.3f, -1.2f, 2.5f},
                                         AnglesCase{-2.0f, 0.5f, -0.25f},
                                         // not wrapped: two turns and a bit
                                         AnglesCase{0.1f, 0.0f, 12.7f}));

TEST_F(SpawningTest, ACloneStandsWhereTheEditedPropStandsWithTheModelSelectedNow) {
    int32_t source = Spawn();
    // Written straight into the world's prop, past the editor's table. The clone can arrive here
    // only by asking the host where the source stands now.
    PropOf(source).position = {3.25f, 7.5f, 12.125f};  // moved since, e.g. by a drag
    ClickRow(kObject);
    ClickRow(kObject);
    size_t mark = Mark();
    ClickRow(kClone);
    int32_t clone = editor.selected;
    ASSERT_NE(clone, source);
    // The height is taken over from the source, so 12.125 survives even where the ground lies
    // elsewhere.
    EXPECT_THAT(CallsNamed("GET_GROUND_Z_FOR_3D_COORD", mark), testing::IsEmpty());
    host::Prop& prop = PropOf(clone);
    EXPECT_EQ(prop.model, kModels[2]);
    EXPECT_EQ(prop.position.x, 3.25f);
    EXPECT_EQ(prop.position.y, 7.5f);
    EXPECT_EQ(prop.position.z, 12.125f);
    auto moves = CallsNamed("SET_OBJECT_COORDINATES", mark);
    ASSERT_EQ(moves.size(), 2u);  // the anchor's pan, then the clone's placement
    EXPECT_EQ(IntArg(moves[1], 0), clone);
    EXPECT_FALSE(editor.cloneRequested);
    EXPECT_EQ(editor.placements[1].modelIndex, 2);
    EXPECT_THAT(editor.transforms[1].position, ElementsAre(3.25f, 7.5f, 12.125f));
    EXPECT_NE(host.world.FindProp(source), nullptr);
}

// Without a prop to clone, CLONE spawns at the anchor, and still moves the new prop to where
// it was created.
class CloneWithoutSourceTest : public SpawningTest, public testing::WithParamInterface<bool> {};

TEST_P(CloneWithoutSourceTest, BehavesAsASpawn) {
    bool sourceVanished = GetParam();
    // The vanished prop's handle stays selected in the editor, so this case reaches the host's
    // existence check. In the other case `selected` is still -1.
    if (sourceVanished) host.world.props.erase(Spawn());
    PlaceAnchor(10.7f, -3.2f, 30.0f);
    // A clone with a source would keep this angle and turn the prop by it. Here it must be
    // dropped, as a spawn does.
    editor.angleZ = 1.0f;
    size_t mark = Mark();
    ClickRow(kClone);
    host::Prop& prop = PropOf(editor.selected);
    EXPECT_EQ(prop.position.x, 10.0f);
    EXPECT_EQ(prop.position.y, -4.0f);
    EXPECT_EQ(prop.position.z, host.world.GroundHeight(10.7f, -3.2f));
    EXPECT_THAT(prop.quaternion, ElementsAre(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(editor.angleZ, 0.0f);
    EXPECT_FALSE(editor.cloneRequested);
    // A plain spawn would leave the anchor's pan as the only move, so the second one belongs to
    // the clone path.
    EXPECT_THAT(CallsNamed("SET_OBJECT_COORDINATES", mark), testing::SizeIs(2));
}

INSTANTIATE_TEST_SUITE_P(Source, CloneWithoutSourceTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "SourceVanished" : "NothingSelected";
                         });

// Each DELETE removes the top prop and selects the one in the row below: lastIndex goes 1, 0, -1.
// The third finds nothing selected and must not count on to -2.
TEST_F(SpawningTest, TwoSpawnsThenThreeDeletesWalkBackDownTheTable) {
    int32_t first = Spawn();
    int32_t second = Spawn();

    ClickRow(kDelete);
    EXPECT_EQ(host.world.FindProp(second), nullptr);
    EXPECT_EQ(editor.lastIndex, 0);
    EXPECT_EQ(editor.selected, first);

    ClickRow(kDelete);
    EXPECT_EQ(host.world.FindProp(first), nullptr);
    EXPECT_EQ(editor.lastIndex, -1);
    EXPECT_EQ(editor.selected, -1);

    size_t mark = Mark();
    ClickRow(kDelete);
    EXPECT_THAT(CallsNamed("DELETE_OBJECT", mark), testing::IsEmpty());
    EXPECT_EQ(editor.lastIndex, -1);
    EXPECT_EQ(editor.selected, -1);
}

// The host is asked whether the prop still exists before the table is touched. If it does not,
// neither lastIndex nor the selection moves, and the dead handle stays selected.
TEST_F(SpawningTest, DeleteLeavesTheTableAloneWhenTheSelectedPropIsGone) {
    Spawn();
    int32_t second = Spawn();
    host.world.props.erase(second);
    ClickRow(kDelete);
    EXPECT_EQ(editor.lastIndex, 1);
    EXPECT_EQ(editor.selected, second);
}

// DELETE selects the prop below but does not load or reset any angle, unlike SPAWN, which zeroes
// them.
TEST_F(SpawningTest, DeleteKeepsTheEditingAngles) {
    Spawn();
    Spawn();
    editor.angleZ = 0.5f;
    ClickRow(kDelete);
    EXPECT_EQ(editor.angleZ, 0.5f);
}

TEST_F(SpawningTest, ClearForgetsTheTableButLeavesThePropsInTheWorld) {
    // A braced list is evaluated from left to right, so props[2] is the prop spawned last and thus
    // the selected one.
    int32_t props[3] = {Spawn(), Spawn(), Spawn()};
    ClickRow(kClear);
    EXPECT_EQ(editor.lastIndex, -1);
    EXPECT_EQ(editor.selected, props[2]);
    // Only lastIndex is reset. The old handles stay in their rows until later spawns overwrite
    // them, which is why lastIndex alone tells which rows count.
    EXPECT_THAT(editor.handles, testing::Contains(props[0]));
    for (int32_t handle : props) EXPECT_NE(host.world.FindProp(handle), nullptr);
    // A further tick draws the menu with the emptied table. The number of props is then found by
    // its place on the screen, (0.3, 0.1), and must read lastIndex + 1 = 0.
    Tick();
    const host::DrawItem* total = nullptr;
    for (const host::DrawItem& item : host.world.drawList) {
        if (item.x == 0.3f && item.y == 0.1f) total = &item;
    }
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text, "0");

    int32_t next = Spawn();
    EXPECT_EQ(editor.lastIndex, 0);
    EXPECT_EQ(editor.handles[0], next);
    for (int32_t handle : props) EXPECT_NE(host.world.FindProp(handle), nullptr);
}

// After CLEAR the selected prop is no longer tracked: DELETE takes it out of the world and
// out of the selection, and the empty table stays empty.
TEST_F(SpawningTest, DeleteAfterClearRemovesTheUntrackedPropAndKeepsTheTableEmpty) {
    int32_t first = Spawn();
    int32_t second = Spawn();
    ClickRow(kClear);
    ClickRow(kDelete);
    EXPECT_EQ(host.world.FindProp(second), nullptr);
    EXPECT_NE(host.world.FindProp(first), nullptr);
    EXPECT_EQ(editor.lastIndex, -1);
    // The first prop still stands in the world, but no row leads to it any more, so the selection
    // becomes empty instead of falling back to it.
    EXPECT_EQ(editor.selected, -1);

    size_t mark = Mark();
    ClickRow(kDelete);  // nothing selected any more
    EXPECT_THAT(CallsNamed("DELETE_OBJECT", mark), testing::IsEmpty());
    EXPECT_EQ(editor.lastIndex, -1);
}

class FullTableTest : public SpawningTest {
protected:
    // Pretends the table holds 100 props, the top one being a real prop at (5.5, 6.5).
    int32_t FillTable() {
        // One real spawn gives a selected prop that exists in the world. Its handle fills every
        // row, so whichever row is read names a living prop, and lastIndex 99 marks the hundredth
        // row as taken.
        int32_t top = Spawn();
        PropOf(top).position = {5.5f, 6.5f, 20.0f};
        for (int row = 0; row < editor::kTableRows; ++row) editor.handles[row] = top;
        editor.lastIndex = 99;
        return top;
    }
    // The commands a tick sends when it spawns nothing.
    std::vector<std::string> SpawnCommands(size_t mark) const {
        // Picks out commands that belong to spawning, in the order sent. The menu and the pan go
        // on sending theirs in the same tick, so a bare count of commands could not show that a
        // spawn was refused.
        std::vector<std::string> found;
        for (const std::string& name : NamesSince(mark)) {
            if (name == "GET_PLAYER_ID" || name == "CREATE_OBJECT" ||
                name == "GET_KEY_FOR_CHAR_IN_ROOM" || name == "DOES_OBJECT_EXIST") {
                found.push_back(name);
            }
        }
        return found;
    }
};

TEST_F(FullTableTest, SpawnIsRefusedWithoutAHostCommand) {
    FillTable();
    size_t mark = Mark();
    ClickRow(kSpawn);
    EXPECT_THAT(SpawnCommands(mark), testing::IsEmpty());
    EXPECT_EQ(editor.lastIndex, 99);
    // The refused request is dropped, not kept waiting until a row becomes free.
    EXPECT_FALSE(editor.spawnRequested);
}

// A refused CLONE is dropped whole: the next accepted SPAWN is a plain spawn at the anchor,
// not a late clone of the edited prop.
TEST_F(FullTableTest, ARefusedCloneDoesNotTurnTheNextSpawnIntoAClone) {
    int32_t top = FillTable();
    size_t mark = Mark();
    ClickRow(kClone);
    EXPECT_THAT(SpawnCommands(mark), testing::IsEmpty());
    EXPECT_FALSE(editor.spawnRequested);
    EXPECT_FALSE(editor.cloneRequested);

    // With 98 the next spawn takes row 99, the last one allowed.
    editor.lastIndex = 98;  // room again, `top` still selected
    PlaceAnchor(-20.5f, 40.25f, 30.0f);
    // A leftover clone request would put the prop at the selected one's (5.5, 6.5). A plain spawn
    // rounds the anchor's place down, from (-20.5, 40.25) to (-21, 40).
    int32_t spawned = Spawn();
    ASSERT_NE(spawned, top);
    EXPECT_EQ(PropOf(spawned).position.x, -21.0f);
    EXPECT_EQ(PropOf(spawned).position.y, 40.0f);
    EXPECT_EQ(editor.lastIndex, 99);
}

}  // namespace
}  // namespace editor_test
