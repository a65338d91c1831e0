#pragma once
// A simulated host with the bridge's interface pointed at it, and the log lines captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/Log.h"
#include "host/SimHost.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHost.h"

class BridgeFixture : public testing::Test {
protected:
    explicit BridgeFixture(host::HostOptions options = {}) : testHost(options) {
        g_hostBaseDelta = host.moduleBase() - host101::kPreferredBase;
        g_game = &g_gameVersion101;
    }
    ~BridgeFixture() override {
        g_game = nullptr;
        g_hostBaseDelta = 0;
    }

    TestHost testHost;
    host::SimHost& host = testHost.sim();
    LogCapture log;
};
