#include <gtest/gtest.h>

#include "bridge/InvokeNative.h"
#include "bridge/PassGate.h"
#include "tests/bridge/BridgeFixture.h"

namespace {

// Build 1.0.1's addresses, written out here on their own: the bridge and both hosts take them
// from one table, so only this check notices an entry that moved.
TEST(HostAddresses, AreBuild101s) {
    struct Expected {
        const char* name;
        uint32_t address, width;
        bool isRoutine, written;
    };
    // Rows are compared by index, so they must stand in the same order as host101::kAll.
    const Expected expected[] = {
        {"active thread", 0x1A20520, 4, false, true},
        {"thread table", 0x1B9B030, 8, false, false},
        {"next thread id", 0x1A2051C, 4, false, true},
        {"script-thread count", 0x1A20514, 4, false, true},
        {"state", 0x142DE38, 4, false, false},
        {"float A", 0x10E7E78, 4, false, false},
        {"float B", 0x142E350, 4, false, false},
        {"value A", 0x19DDDD0, 4, false, false},
        {"value B", 0x19D1BA0, 4, false, false},
        {"native lookup routine", 0xA19FA0, 5, true, false},
        {"string hash routine", 0xA1A070, 5, true, false},
        {"thread update routine", 0xE2BCD0, 5, true, false},
        {"thread release routine", 0xE2BD50, 5, true, false},
    };
    // Stops the test on a count mismatch, since the loop would otherwise read past the end of a
    // shorter table.
    ASSERT_EQ(host101::kAll.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(host101::kAll[i].name, expected[i].name);
        EXPECT_EQ(host101::kAll[i].address, expected[i].address);
        EXPECT_EQ(host101::kAll[i].width, expected[i].width);
        EXPECT_EQ(host101::kAll[i].isRoutine, expected[i].isRoutine);
        EXPECT_EQ(host101::kAll[i].written, expected[i].written);
    }
    // BridgeFixture subtracts this base from the host's own to get g_hostBaseDelta.
    EXPECT_EQ(host101::kPreferredBase, 0x400000u);
}

// The same operations at the preferred base and with the host module loaded elsewhere.
class GameInterfaceTest : public BridgeFixture, public testing::WithParamInterface<uint32_t> {
protected:
    // Options is static because it runs before the base class, and so before this object, is
    // constructed.
    GameInterfaceTest() : BridgeFixture(Options(GetParam())) {}
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running at all.
        if (GetParam() != host101::kPreferredBase && !TestHost::kCanRelocate) {
            GTEST_SKIP() << "this image has a base of its own; the relocated test host covers it";
        }
    }
    static host::HostOptions Options(uint32_t base) {
        host::HostOptions options;
        options.moduleBase = base;
        // The tests count on from these two: the first id handed out is 57, and one increment
        // takes the count from 3 to 4.
        options.nextThreadId = 57;
        options.threadCount = 3;
        return options;
    }
};

TEST_P(GameInterfaceTest, NextThreadIdReturnsLogsAndAdvancesTheCounter) {
    // The id returned is the value before the step: 57 comes back and the cell then holds 58.
    EXPECT_EQ(g_game->Script_NextThreadId(), 57);
    EXPECT_EQ(host.Cell<int32_t>(host101::kNextThreadId), 58);
    EXPECT_EQ(log.lines, std::vector<std::string>{"INFO: Script_NextThreadId 57"});
}

// A pass that the shutdown overtook asks for an id it cannot take: the counter stays, and no line
// claims the id was given.
TEST_P(GameInterfaceTest, NextThreadIdTakesAndLogsNoIdOnceTheGateIsClosed) {
    // The gate is a global shared with other tests, so it is opened again before any expectation
    // is checked.
    g_passGate.Close();
    int32_t id = g_game->Script_NextThreadId();
    g_passGate.Open();
    EXPECT_EQ(id, 57);
    EXPECT_EQ(host.Cell<int32_t>(host101::kNextThreadId), 57);
    // The message is evaluated only on failure, when there is a first line to show.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// The watcher's check before it uses the host: this host holds every cell and routine where
// build 1.0.1 has them, in memory the bridge may use as it does.
TEST_P(GameInterfaceTest, TheHostHoldsEveryFixedAddressAsBuild101Does) {
    for (HostNeed need : {HostNeed::ThePoll, HostNeed::APass}) {
        const host101::FixedAddress* misplaced = FirstMisplacedAddress(need);
        EXPECT_EQ(misplaced, nullptr) << misplaced->name;
    }
}

// Each fixed address is needed by the poll (the state) or by a pass (the rest), for what the
// bridge does there: a page that denies that is found amiss by the check of that need alone.
// The ordinary pages, a constant's read-only among them, are not.
TEST_P(GameInterfaceTest, EachFixedAddressNeedsItsPageToAllowWhatTheBridgeDoesThere) {
#if defined(_WIN32)
    GTEST_SKIP() << "this image's pages are as Wine reports them; the life suite's host reports "
                    "its own to the library";
#endif
    for (const host101::FixedAddress& fixed : host101::kAll) {
        SCOPED_TRACE(fixed.name);
        bool polled = fixed.address == host101::kState.address;
        HostNeed need = polled ? HostNeed::ThePoll : HostNeed::APass;
        HostNeed other = polled ? HostNeed::APass : HostNeed::ThePoll;
        host.pages.Set(fixed, fixed.isRoutine ? host::kReadWrite
                              : fixed.written ? host::kReadOnly
                                              : host::kNoAccess);
        const host101::FixedAddress* misplaced = FirstMisplacedAddress(need);
        ASSERT_NE(misplaced, nullptr);
        EXPECT_EQ(host::PageOf(misplaced->address), host::PageOf(fixed.address)) << misplaced->name;
        EXPECT_EQ(FirstMisplacedAddress(other), nullptr);
        host.pages.Set(fixed, host::HostPages::Ordinary(fixed));
        EXPECT_EQ(FirstMisplacedAddress(need), nullptr);
    }
}

TEST_P(GameInterfaceTest, IncrementCountThenGetCount) {
    g_game->Script_IncrementCount();
    EXPECT_EQ(g_game->Script_GetCount(), 4);
    EXPECT_EQ(host.Cell<int32_t>(host101::kThreadCount), 4);
}

// Setters are checked in the host's cell and getters against values put there by the host. The
// values differ, so two swapped cells would show.
TEST_P(GameInterfaceTest, EveryOperationLandsOnItsCell) {
    EXPECT_EQ(g_game->Script_GetThreadTable(), &host.ThreadTable());
    GameTypes::scrThread* thread = host.SlotThread(3);
    g_game->Script_SetActiveThread(thread);
    EXPECT_EQ(host.Cell<GameTypes::scrThread*>(host101::kActiveThread), thread);
    EXPECT_EQ(g_game->Script_GetActiveThread(), thread);

    host.SetState(7);
    EXPECT_EQ(g_game->Game_GetState(), 7);
    host.Cell<float>(host101::kFloatA) = 1.5f;
    host.Cell<float>(host101::kFloatB) = -2.0f;
    host.Cell<uint32_t>(host101::kValueA) = 11;
    host.Cell<uint32_t>(host101::kValueB) = 12;
    EXPECT_EQ(g_game->Game_ReadFloatA(), 1.5f);
    EXPECT_EQ(g_game->Game_ReadFloatB(), -2.0f);
    EXPECT_EQ(g_game->Game_ReadValueA(), 11u);
    EXPECT_EQ(g_game->Game_ReadValueB(), 12u);
}

// A native is looked up by the hash of its name, and an unknown hash yields null.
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

// The second base puts the host 0xE30000 above the preferred one (0x1230000 - 0x400000).
INSTANTIATE_TEST_SUITE_P(HostBase, GameInterfaceTest, testing::Values(0x400000u, 0x1230000u),
                         [](const auto& info) {
                             // Test names must be unique within the suite, so a third base needs a
                             // name of its own here.
                             return info.param == 0x400000u ? "Preferred" : "Relocated";
                         });

}  // namespace
