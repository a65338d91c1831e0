#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/host/WorldFixture.h"

namespace {

// A handler of the host's own form: a plain function of the call record.
int g_wheelCalls = 0;
void HOST_CDECL WheelOfSeven(NativeCallContext* context) {
    ++g_wheelCalls;
    *native_word::ToPointer<int32_t>(context->argPtr[0]) = 7;
}

class NativeRegistryTest : public WorldFixture {
protected:
    NativeRegistryTest() { g_wheelCalls = 0; }
    static NativeHandler Looked(const char* name) {
        return g_game->Script_GetNativeHandler(g_game->Script_HashString(name));
    }
};

TEST_F(NativeRegistryTest, ServedNativeIsHandedOutItselfWhileNothingRecords) {
    ASSERT_TRUE(host.natives.Serve("GET_MOUSE_WHEEL", &WheelOfSeven));
    host.natives.recording = false;
    EXPECT_EQ(Looked("GET_MOUSE_WHEEL"), &WheelOfSeven);

    int32_t wheel = 0;
    InvokeNative("GET_MOUSE_WHEEL", &wheel);
    EXPECT_EQ(wheel, 7);
    EXPECT_EQ(g_wheelCalls, 1);
    EXPECT_TRUE(host.natives.calls.empty());
}

TEST_F(NativeRegistryTest, ServedNativeKeepsItsContractWhileRecording) {
    ASSERT_TRUE(host.natives.Serve("GET_MOUSE_WHEEL", &WheelOfSeven));
    EXPECT_NE(Looked("GET_MOUSE_WHEEL"), &WheelOfSeven);

    int32_t wheel = 0;
    InvokeNative("GET_MOUSE_WHEEL", &wheel);
    EXPECT_EQ(wheel, 7);
    const host::NativeCallRecord& call = host.natives.calls.back();
    EXPECT_EQ(call.name, "GET_MOUSE_WHEEL");
    EXPECT_TRUE(call.handled);
    ASSERT_EQ(call.args.size(), 1u);
    EXPECT_EQ(call.args[0].kind, host::ArgKind::OutInt);
    EXPECT_TRUE(call.writes.empty());  // the handler wrote it, unseen by the record

    // A breach is refused before the handler runs.
    expectViolations = true;
    InvokeNative("GET_MOUSE_WHEEL", &wheel, int32_t{1});
    EXPECT_EQ(g_wheelCalls, 1);
    EXPECT_THAT(host.natives.violations,
                testing::ElementsAre("GET_MOUSE_WHEEL: takes 1 words, got 2"));
}

TEST_F(NativeRegistryTest, OnlyNativesTheHostHasCanBeServedOrNamed) {
    EXPECT_FALSE(host.natives.Serve("NEVER_HEARD_OF", &WheelOfSeven));
    EXPECT_FALSE(host.natives.Has("NEVER_HEARD_OF"));

    std::vector<std::string> names = host.natives.Names();
    EXPECT_THAT(names, testing::Contains("GET_MOUSE_WHEEL"));
    for (const std::string& name : names) EXPECT_TRUE(host.natives.Has(name.c_str())) << name;

    host.natives.Remove("GET_MOUSE_WHEEL");
    host.natives.Add("TEST_LAST", "", [](host::NativeArgs&) {});
    names = host.natives.Names();
    EXPECT_THAT(names, testing::Not(testing::Contains("GET_MOUSE_WHEEL")));
    EXPECT_EQ(names.back(), "TEST_LAST");
}

}  // namespace
