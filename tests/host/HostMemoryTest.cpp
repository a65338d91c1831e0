// The simulated host's memory map, as the native port serves the plug-in's every access: each
// fixed address of build 1.0.1, moved by the module's delta, leads to its own cell or routine and
// is counted; every other address leads nowhere and counts nothing.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/SimHost.h"

namespace {

void* Expected(host::SimHost& host, const host101::FixedAddress& fixed) {
    return fixed.isRoutine ? const_cast<void*>(host::RoutineFor(fixed)) : &host.Cell<char>(fixed);
}

TEST(HostMemoryTest, EveryFixedAddressLeadsToItsOwnPlaceAtTheModulesDelta) {
    for (uint32_t base : {host101::kPreferredBase, 0x10000000u}) {
        SCOPED_TRACE(base);
        host::HostOptions options;
        options.moduleBase = base;
        host::SimHost host(options);
        for (const host101::FixedAddress& fixed : host101::kAll) {
            SCOPED_TRACE(fixed.name);
            uint32_t live = fixed.address + (base - host101::kPreferredBase);
            ASSERT_NE(Expected(host, fixed), nullptr);
            EXPECT_EQ(host.Memory(live), Expected(host, fixed));
            EXPECT_EQ(host.Memory(live), Expected(host, fixed));
            EXPECT_EQ(host.Accesses(fixed), 2u);
        }
    }
}

// Addresses beside the fixed ones (the counters lie 4 and 8 bytes apart), inside a cell, and the
// fixed ones without the delta of a moved module: none is a place of the host's.
TEST(HostMemoryTest, EveryOtherAddressLeadsNowhereAndCountsNothing) {
    host::HostOptions options;
    options.moduleBase = 0x10000000;
    host::SimHost host(options);
    uint32_t delta = options.moduleBase - host101::kPreferredBase;
    for (const host101::FixedAddress& fixed : host101::kAll) {
        SCOPED_TRACE(fixed.name);
        for (int32_t offset = -64; offset <= 64; ++offset) {
            uint32_t address = fixed.address + static_cast<uint32_t>(offset);
            if (host101::IndexOf(address) == host101::kAll.size()) {
                EXPECT_EQ(host.Memory(address + delta), nullptr) << offset;
            }
        }
        EXPECT_EQ(host.Memory(fixed.address), nullptr);
    }
    for (uint32_t address : {0u, 0xFFFFFFFFu, options.moduleBase}) {
        EXPECT_EQ(host.Memory(address), nullptr) << address;
    }
    for (const host101::FixedAddress& fixed : host101::kAll) EXPECT_EQ(host.Accesses(fixed), 0u);
}

}  // namespace
