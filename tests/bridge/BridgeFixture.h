#pragma once
// A simulated host with the bridge's interface pointed at it, and the log lines captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/Log.h"
#include "host/SimHost.h"
#include "tests/support/TestHost.h"

class LineCapture final : public GenericLogger {
public:
    void Log(const char* level, const char* message) override {
        lines.push_back(std::string(level) + ": " + message);
    }
    std::vector<std::string> lines;
};

class BridgeFixture : public testing::Test {
protected:
    explicit BridgeFixture(host::HostOptions options = {}) : testHost(options) {
        savedSinks_ = g_sinks;
        g_sinks = nullptr;
        AppendSink(&log);
        g_hostBaseDelta = host.moduleBase() - host101::kPreferredBase;
        g_game = &g_gameVersion101;
    }
    ~BridgeFixture() override {
        g_sinks = savedSinks_;
        g_game = nullptr;
        g_hostBaseDelta = 0;
    }

    TestHost testHost;
    host::SimHost& host = testHost.sim();
    LineCapture log;

private:
    GenericLogger* savedSinks_;
};
