#include <gtest/gtest.h>

#include "bridge/InvokeNative.h"
#include "tests/bridge/BridgeFixture.h"

namespace {

// The same operations at the preferred base and with the host module loaded elsewhere.
class GameInterfaceTest : public BridgeFixture, public testing::WithParamInterface<uint32_t> {
protected:
    GameInterfaceTest() : BridgeFixture(Options(GetParam())) {}
    void SetUp() override {
        if (GetParam() != host101::kPreferredBase && !TestHost::kCanRelocate) {
            GTEST_SKIP() << "this image has a base of its own; the relocated test host covers it";
        }
    }
    static host::HostOptions Options(uint32_t base) {
        host::HostOptions options;
        options.moduleBase = base;
        options.nextThreadId = 57;
        options.threadCount = 3;
        return options;
    }
};

TEST_P(GameInterfaceTest, NextThreadIdReturnsLogsAndAdvancesTheCounter) {
    EXPECT_EQ(g_game->Script_NextThreadId(), 57);
    EXPECT_EQ(*host.cells().nextThreadId, 58);
    EXPECT_EQ(log.lines, std::vector<std::string>{"INFO: Script_NextThreadId 57"});
}

TEST_P(GameInterfaceTest, IncrementCountThenGetCount) {
    g_game->Script_IncrementCount();
    EXPECT_EQ(g_game->Script_GetCount(), 4);
    EXPECT_EQ(*host.cells().threadCount, 4);
}

TEST_P(GameInterfaceTest, EveryOperationLandsOnItsCell) {
    EXPECT_EQ(g_game->Script_GetThreadTable(), host.cells().threadTable);
    GameTypes::scrThread* thread = host.SlotThread(3);
    g_game->Script_SetActiveThread(thread);
    EXPECT_EQ(*host.cells().activeThread, thread);
    EXPECT_EQ(g_game->Script_GetActiveThread(), thread);

    host.SetState(7);
    EXPECT_EQ(g_game->Game_GetState(), 7);
    *host.cells().floatA = 1.5f;
    *host.cells().floatB = -2.0f;
    *host.cells().valueA = 11;
    *host.cells().valueB = 12;
    EXPECT_EQ(g_game->Game_ReadFloatA(), 1.5f);
    EXPECT_EQ(g_game->Game_ReadFloatB(), -2.0f);
    EXPECT_EQ(g_game->Game_ReadValueA(), 11u);
    EXPECT_EQ(g_game->Game_ReadValueB(), 12u);
}

TEST_P(GameInterfaceTest, RoutinesAreTheHostsOwn) {
    EXPECT_EQ(g_game->Script_HashString("CREATE_OBJECT"), host::HashString("CREATE_OBJECT"));
    EXPECT_NE(g_game->Script_GetNativeHandler(host::HashString("GET_PLAYER_ID")), nullptr);
    EXPECT_EQ(g_game->Script_GetNativeHandler(host::HashString("NO_SUCH_NATIVE")), nullptr);

    GameTypes::scrThread* thread = host.SlotThread(2);
    g_game->Script_UpdateThread(thread, 5);
    g_game->Script_ReleaseThread(thread);
    EXPECT_EQ(host.updateCalls, 1);
    EXPECT_EQ(host.released, std::vector<GameTypes::scrThread*>{thread});
}

INSTANTIATE_TEST_SUITE_P(HostBase, GameInterfaceTest, testing::Values(0x400000u, 0x1230000u),
                         [](const auto& info) {
                             return info.param == 0x400000u ? "Preferred" : "Relocated";
                         });

}  // namespace
