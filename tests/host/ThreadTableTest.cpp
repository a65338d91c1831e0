// The host's script-thread table as the simulated host keeps it: its slots, the host's own
// thread objects in them, and what a rebuild of the table leaves.
#include <gtest/gtest.h>

#include <vector>

#include "host/SimHost.h"
#include "tests/support/TestHost.h"

namespace {

host::HostOptions Table(int slots, int occupied) {
    host::HostOptions options;
    options.slotCount = slots;
    options.occupiedSlots = occupied;
    return options;
}

TEST(ThreadTableTest, EverySlotHoldsAnObjectOfTheHostsOwnRunningInTheOccupiedOnes) {
    TestHost testHost(Table(24, 10));
    host::SimHost& host = testHost.sim();
    ASSERT_EQ(host.ThreadTable().count, 24);
    for (int slot = 0; slot < 24; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(host.SlotThread(slot), &host.OwnThread(slot));
        EXPECT_EQ(host.OwnThread(slot).threadId != 0, slot < 10);
    }
}

// A rebuild gives the table as many slots as before, each with a fresh object of the host's
// own, running exactly where the host's own thread ran (wherever that was); the objects it
// replaced stay alive, since a plug-in thread may still name one as the thread it displaced.
TEST(ThreadTableTest, ADozenRebuildsKeepTheSlotsAndWhereTheHostsThreadsRun) {
    TestHost testHost(Table(32, 16));
    host::SimHost& host = testHost.sim();
    host.OwnThread(20).threadId = 77;  // a running thread of the host's beyond the first ones
    std::vector<bool> running;
    for (int slot = 0; slot < 32; ++slot) running.push_back(host.OwnThread(slot).threadId != 0);

    std::vector<host::HostThread*> earlier;
    for (int rebuild = 1; rebuild <= 12; ++rebuild) {
        SCOPED_TRACE(rebuild);
        std::vector<host::HostThread*> before;
        for (int slot = 0; slot < 32; ++slot) before.push_back(&host.OwnThread(slot));
        host.RebuildThreadTable();

        ASSERT_EQ(host.ThreadTable().count, 32);
        ASSERT_EQ(host.SlotCount(), 32);
        for (int slot = 0; slot < 32; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(host.SlotThread(slot), &host.OwnThread(slot));
            EXPECT_NE(&host.OwnThread(slot), before[slot]);
            EXPECT_EQ(host.OwnThread(slot).threadId != 0, running[slot]);
        }
        earlier.insert(earlier.end(), before.begin(), before.end());
    }
    // Every replaced object is still there to be read, as it was (a freed one would be a fault
    // under the sanitizers).
    ASSERT_EQ(earlier.size(), 12u * 32u);
    for (size_t i = 0; i < earlier.size(); ++i) {
        EXPECT_EQ(earlier[i]->threadId != 0, running[i % 32]) << i;
    }
}

}  // namespace
