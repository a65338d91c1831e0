/*
 * Checks what the object natives do to the simulated world's props, from creation through set-up
 * and network ids to deletion. The tests call the natives as the plug-in would and then read the
 * prop records directly, usually with a second prop beside the first to show that a call reached
 * only its target. Handles and network ids are separate numbers, and neither may come back once
 * its prop is gone.
 */
#include <gtest/gtest.h>

#include "tests/host/WorldFixture.h"

namespace {

using WorldPropsTest = WorldFixture;

TEST_F(WorldPropsTest, CreateObjectPlacesAPropAndWritesItsHandle) {
    // The two props differ in the flag, false here and the helper's default true below, so a host
    // that ignored the argument would fail one of the checks.
    int32_t first = CreateProp(1.5f, -2.5f, 3.25f, 0xA7579118u, false);
    int32_t second = CreateProp(7.0f, 8.0f, 9.0f);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, first);

    const host::Prop* prop = world.FindProp(first);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->model, 0xA7579118u);  // the full unsigned hash, not sign-mangled
    EXPECT_FALSE(prop->createdWithFlag);
    EXPECT_TRUE(world.FindProp(second)->createdWithFlag);

    float x = 0, y = 0, z = 0;
    InvokeNative("GET_OBJECT_COORDINATES", first, &x, &y, &z);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.5f);
    EXPECT_EQ(z, 3.25f);
    EXPECT_TRUE(Bool(InvokeNative("DOES_OBJECT_EXIST", first)));
}

// The set-up every placed prop gets; a second prop shows that each call reaches only its own.
TEST_F(WorldPropsTest, SetUpNativesChangeOnlyTheNamedProp) {
    int32_t prop = CreateProp(0.0f, 0.0f, 0.0f);
    // Left exactly as created, so the checks on it at the end also pin down the values a new prop
    // starts with.
    int32_t bystander = CreateProp(5.0f, 5.0f, 5.0f);
    InvokeNative("SET_OBJECT_HEALTH", prop, 931.0f);
    InvokeNative("SET_OBJECT_INVINCIBLE", prop, true);
    InvokeNative("FREEZE_OBJECT_POSITION", prop, true);
    InvokeNative("SET_OBJECT_DYNAMIC", prop, false);
    // Visibility is passed as an int, unlike the bools around it; the host's contract counts a
    // word of the wrong kind as a violation.
    InvokeNative("SET_OBJECT_VISIBLE", prop, int32_t{0});
    InvokeNative("SET_OBJECT_COORDINATES", prop, 4.0f, -3.0f, 11.5f);
    InvokeNative("ADD_OBJECT_TO_INTERIOR_ROOM_BY_KEY", prop, int32_t{0x2A17});
    InvokeNative("SET_OBJECT_QUATERNION", prop, 0.0f, 0.0f, 0.70710677f, 0.70710677f);

    const host::Prop& p = world.props.at(prop);
    EXPECT_EQ(p.health, 931.0f);
    EXPECT_TRUE(p.invincible);
    EXPECT_TRUE(p.frozen);
    EXPECT_FALSE(p.dynamic);
    EXPECT_FALSE(p.visible);
    EXPECT_EQ(p.position.x, 4.0f);
    EXPECT_EQ(p.position.y, -3.0f);
    EXPECT_EQ(p.position.z, 11.5f);
    EXPECT_EQ(p.roomKey, 0x2A17);
    // The order is x, y, z, w. Equal z and w of 0.7071 make a quarter turn about the vertical
    // axis, while a new prop has w = 1 and no turn.
    EXPECT_EQ(p.quaternion[2], 0.70710677f);
    EXPECT_EQ(p.quaternion[3], 0.70710677f);

    const host::Prop& b = world.props.at(bystander);
    EXPECT_EQ(b.health, 1000.0f);
    EXPECT_FALSE(b.invincible);
    EXPECT_FALSE(b.frozen);
    EXPECT_TRUE(b.dynamic);
    EXPECT_TRUE(b.visible);
    EXPECT_EQ(b.position.x, 5.0f);
    EXPECT_EQ(b.roomKey, 0);
    EXPECT_EQ(b.quaternion[3], 1.0f);
}

// Asking twice must give one id, so the plug-in can fetch it whenever needed. The two network
// natives find their prop by that id and not by its handle.
TEST_F(WorldPropsTest, NetworkIdIsStablePerPropAndNamesItForTheNetworkNatives) {
    int32_t prop = CreateProp(0.0f, 0.0f, 0.0f);
    int32_t other = CreateProp(1.0f, 0.0f, 0.0f);
    int32_t id = 0, again = 0, otherId = 0;
    InvokeNative("GET_NETWORK_ID_FROM_OBJECT", prop, &id);
    InvokeNative("GET_NETWORK_ID_FROM_OBJECT", prop, &again);
    InvokeNative("GET_NETWORK_ID_FROM_OBJECT", other, &otherId);
    EXPECT_NE(id, 0);
    EXPECT_EQ(again, id);
    EXPECT_NE(otherId, id);
    EXPECT_NE(id, prop);  // ids and handles are different numbers

    InvokeNative("SET_NETWORK_ID_EXISTS_ON_ALL_MACHINES", id, true);
    InvokeNative("SET_NETWORK_ID_CAN_MIGRATE", id, false);
    EXPECT_TRUE(world.props.at(prop).existsOnAllMachines);
    EXPECT_FALSE(world.props.at(prop).canMigrate);
    EXPECT_FALSE(world.props.at(other).existsOnAllMachines);
    // Unset, the two flags differ: a new prop does not exist on all machines but can migrate. The
    // calls above flip each one from its starting value.
    EXPECT_TRUE(world.props.at(other).canMigrate);

    // A handle passed where the id belongs reaches nothing.
    InvokeNative("SET_NETWORK_ID_EXISTS_ON_ALL_MACHINES", other, true);
    EXPECT_FALSE(world.props.at(other).existsOnAllMachines);
}

// One prop goes through DELETE_OBJECT and another is erased straight from the map. The lookup by
// id must find neither, so it cannot rely on the native alone to forget an id.
TEST_F(WorldPropsTest, NetworkIdOfAPropThatIsGoneNamesNothing) {
    int32_t deleted = CreateProp(0.0f, 0.0f, 0.0f);
    int32_t erased = CreateProp(1.0f, 0.0f, 0.0f);
    int32_t kept = CreateProp(2.0f, 0.0f, 0.0f);
    int32_t deletedId = world.props.at(deleted).networkId;
    int32_t erasedId = world.props.at(erased).networkId;
    int32_t keptId = world.props.at(kept).networkId;
    int32_t slot = deleted;
    InvokeNative("DELETE_OBJECT", &slot);
    world.props.erase(erased);

    EXPECT_EQ(world.FindPropByNetworkId(deletedId), nullptr);
    EXPECT_EQ(world.FindPropByNetworkId(erasedId), nullptr);
    InvokeNative("SET_NETWORK_ID_CAN_MIGRATE", deletedId, false);
    // The same call with a living prop's id does take effect, which shows that the one before it
    // failed because of its id.
    InvokeNative("SET_NETWORK_ID_CAN_MIGRATE", keptId, false);
    EXPECT_FALSE(world.props.at(kept).canMigrate);
    // A new prop gets a new id, never one of a prop that is gone.
    int32_t later = CreateProp(3.0f, 0.0f, 0.0f);
    // The kept prop was created last and holds the newest id so far, so a greater one cannot have
    // belonged to the two that are gone.
    EXPECT_GT(world.props.at(later).networkId, keptId);
    EXPECT_EQ(world.FindPropByNetworkId(world.props.at(later).networkId), &world.props.at(later));
}

TEST_F(WorldPropsTest, DeleteObjectRemovesThePropAndZeroesTheSlot) {
    int32_t handle = CreateProp(0.0f, 0.0f, 0.0f);
    // The native zeroes the word it is given, so it gets a copy and the original handle stays
    // available for the checks that follow.
    int32_t slot = handle;
    InvokeNative("DELETE_OBJECT", &slot);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(world.FindProp(handle), nullptr);
    EXPECT_FALSE(Bool(InvokeNative("DOES_OBJECT_EXIST", handle)));
    // The host logs calls in order, so the last record must be the existence query just made.
    ASSERT_EQ(host.natives.calls.back().name, "DOES_OBJECT_EXIST");

    // The handle is never issued again.
    EXPECT_NE(CreateProp(0.0f, 0.0f, 0.0f), handle);

    // A slot that names no prop is left as it is.
    int32_t stale = handle;
    // Unlike the first delete, this one finds no prop, so the slot is not zeroed: a caller can
    // tell from the slot whether anything was deleted.
    InvokeNative("DELETE_OBJECT", &stale);
    EXPECT_EQ(stale, handle);
}

// For an unknown handle 0x1234 only the byte 0x34 becomes 0, which leaves 0x1200. The whole word
// is therefore not zero even though the answer is no, and callers must read it through Bool; the
// handle -1 shows the same with all its upper bits set.
TEST_F(WorldPropsTest, DoesObjectExistSetsOnlyTheLowestByte) {
    // Like the host's, the answer replaces the low byte of the handle word and nothing else.
    EXPECT_EQ(InvokeNative("DOES_OBJECT_EXIST", int32_t{0x1234}), NativeWord{0x1200});
    EXPECT_FALSE(Bool(InvokeNative("DOES_OBJECT_EXIST", int32_t{-1})));
}

}  // namespace
