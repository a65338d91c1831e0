#include <gtest/gtest.h>

#include <cmath>

#include "tests/host/WorldFixture.h"

namespace {

using WorldPlayerTest = WorldFixture;

// The chain the editor walks to find the player's character, where it stands and its room.
TEST_F(WorldPlayerTest, IdLeadsToIndexCharacterPositionAndRoom) {
    int32_t id = Int(InvokeNative("GET_PLAYER_ID"));
    int32_t index = Int(InvokeNative("CONVERT_INT_TO_PLAYERINDEX", id));
    int32_t character = 0, room = 0;
    InvokeNative("GET_PLAYER_CHAR", index, &character);
    float x = 0, y = 0, z = 0;
    InvokeNative("GET_CHAR_COORDINATES", character, &x, &y, &z);
    InvokeNative("GET_KEY_FOR_CHAR_IN_ROOM", character, &room);

    EXPECT_EQ(id, world.player.id);
    EXPECT_NE(index, id);  // the result really replaced the word that held the id
    EXPECT_NE(index, 0);
    EXPECT_NE(character, 0);
    EXPECT_NE(character, index);
    EXPECT_EQ(x, 120.5f);
    EXPECT_EQ(y, -45.25f);
    EXPECT_EQ(z, world.GroundHeight(120.5f, -45.25f));
    EXPECT_EQ(room, 0x2A17);
}

TEST_F(WorldPlayerTest, ControlsFollowTheIndexOnly) {
    int32_t index = world.player.index;
    InvokeNative("SET_PLAYER_CONTROL", index, false);
    InvokeNative("SET_PLAYER_CONTROL_FOR_NETWORK", index, int32_t{0}, int32_t{0});
    EXPECT_FALSE(world.player.control);
    EXPECT_EQ(world.player.networkControl[0], 0);
    EXPECT_EQ(world.player.networkControl[1], 0);

    // The character handle or the id in place of the index reaches no player.
    InvokeNative("SET_PLAYER_CONTROL", world.player.character, true);
    InvokeNative("SET_PLAYER_CONTROL_FOR_NETWORK", world.player.id, int32_t{1}, int32_t{1});
    EXPECT_FALSE(world.player.control);
    EXPECT_EQ(world.player.networkControl[0], 0);

    InvokeNative("SET_PLAYER_CONTROL", index, true);
    InvokeNative("SET_PLAYER_CONTROL_FOR_NETWORK", index, int32_t{1}, int32_t{1});
    EXPECT_TRUE(world.player.control);
    EXPECT_EQ(world.player.networkControl[1], 1);
}

TEST_F(WorldPlayerTest, RankedGameIsReported) {
    EXPECT_FALSE(Bool(InvokeNative("NETWORK_IS_GAME_RANKED")));
    world.ranked = true;
    EXPECT_TRUE(Bool(InvokeNative("NETWORK_IS_GAME_RANKED")));
}

TEST_F(WorldPlayerTest, GroundProbeGivesTheHeightBelowThePoint) {
    float ground = 0;
    InvokeNative("GET_GROUND_Z_FOR_3D_COORD", 17.25f, -3.5f, 40.0f, &ground);
    EXPECT_EQ(ground, world.GroundHeight(17.25f, -3.5f));
    float fromBelow = 0;
    InvokeNative("GET_GROUND_Z_FOR_3D_COORD", 17.25f, -3.5f, 0.0f, &fromBelow);
    EXPECT_EQ(fromBelow, ground);  // the probe's own height does not matter
}

// Props spawned at different places must stand at different heights, and a small step over the
// ground must never jump.
TEST_F(WorldPlayerTest, GroundRollsSmoothly) {
    float lowest = 1e9f, highest = -1e9f;
    for (float x = -200.0f; x <= 200.0f; x += 0.5f) {
        float y = 0.37f * x - 11.0f;
        float here = world.GroundHeight(x, y);
        lowest = std::fmin(lowest, here);
        highest = std::fmax(highest, here);
        EXPECT_LT(std::fabs(world.GroundHeight(x + 0.5f, y + 0.185f) - here), 0.25f)
            << "at " << x << ", " << y;
    }
    EXPECT_GT(highest - lowest, 1.0f);
    EXPECT_NE(world.GroundHeight(0.0f, 0.0f), world.GroundHeight(20.0f, 0.0f));
    EXPECT_NE(world.GroundHeight(0.0f, 0.0f), world.GroundHeight(0.0f, 20.0f));
}

}  // namespace
