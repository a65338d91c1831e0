#pragma once
// A simulated host with the bridge pointed at it, so natives are called the way the plug-in calls
// them. Every call a test makes is expected to keep its contract unless the test says otherwise.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/IGame.h"
#include "bridge/InvokeNative.h"
#include "host/SimHost.h"
#include "tests/support/TestHost.h"

class WorldFixture : public testing::Test {
protected:
    WorldFixture() {
        g_hostBaseDelta = host.moduleBase() - host101::kPreferredBase;
        g_game = &g_gameVersion101;
    }
    ~WorldFixture() override { g_game = nullptr; }

    void TearDown() override {
        if (!expectViolations) {
            EXPECT_EQ(host.natives.violations, std::vector<std::string>{});
        }
    }

    int32_t CreateProp(float x, float y, float z, uint32_t model = 0x64E8A2AB, bool flag = true) {
        int32_t handle = 0;
        InvokeNative("CREATE_OBJECT", model, x, y, z, &handle, flag);
        return handle;
    }
    // A prop that existed once; its handle now names nothing.
    int32_t DeletedProp() {
        int32_t handle = CreateProp(0.0f, 0.0f, 0.0f);
        int32_t slot = handle;
        InvokeNative("DELETE_OBJECT", &slot);
        return handle;
    }
    static int32_t Int(NativeWord word) { return native_word::ToInt(word); }
    static bool Bool(NativeWord word) { return native_word::ToBool(word); }

    TestHost testHost;
    host::SimHost& host = testHost.sim();
    host::World& world = host.world;
    bool expectViolations = false;
};
