/*
 * Checks how the simulated host looks up, checks, runs and records native calls. A name is hashed
 * to a handler, and a call goes through that lookup; depending on the `recording` and `checking`
 * flags, its argument words are compared with the native's contract before the handler runs, and a
 * record goes into `calls`. Tests change those flags and the registry on the fixture's host, then
 * compare handler effects with `calls` and `violations`. Both lists accumulate within a test, so
 * the order of calls decides the expected sizes and indices. The parameterised part spoils one
 * acceptable call in a single way per case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "tests/host/WorldFixture.h"

namespace {

// A handler of the host's own form: a plain function of the call record.
int g_wheelCalls = 0;
// Writes straight through the first argument word, with no null check, so it relies on the caller
// passing a valid int slot. Because it bypasses `NativeArgs`, the registry has no view of this
// write.
void HOST_CDECL WheelOfSeven(NativeCallContext* context) {
    ++g_wheelCalls;
    *native_word::ToPointer<int32_t>(context->argPtr[0]) = 7;
}

class NativeRegistryTest : public WorldFixture {
protected:
    // The counter is a global because a plain function handler cannot capture the fixture. It has
    // to be reset here, or counts from an earlier test in the same process would leak into this
    // one.
    NativeRegistryTest() { g_wheelCalls = 0; }
    // Takes the same two steps as a caller of the game interface, name to hash and hash to
    // handler, so tests can compare the pointer that is handed out. The result is null for a name
    // that has been removed.
    static NativeHandler Looked(const char* name) {
        return g_game->Script_GetNativeHandler(g_game->Script_HashString(name));
    }
};

TEST_F(NativeRegistryTest, ServedNativeIsHandedOutItselfWhileNothingRecords) {
    ASSERT_TRUE(host.natives.Serve("GET_MOUSE_WHEEL", &WheelOfSeven));
    // With recording on, the lookup gives a different pointer, as the next test shows, so this
    // must be switched off before the handler is looked up.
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
    // The slot plus one extra int makes two words where the contract has one. The count staying at
    // 1 proves the refused call did not reach the handler.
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

    // Removal must also take the name out of the list, and a native added afterwards must appear
    // at its end.
    host.natives.Remove("GET_MOUSE_WHEEL");
    host.natives.Add("TEST_LAST", "", [](host::NativeArgs&) {});
    names = host.natives.Names();
    EXPECT_THAT(names, testing::Not(testing::Contains("GET_MOUSE_WHEEL")));
    EXPECT_EQ(names.back(), "TEST_LAST");
}

TEST_F(NativeRegistryTest, WhileNothingRecordsCallsAreStillCheckedAndCarriedOut) {
    host.natives.recording = false;
    float x = 0.0f, y = 0.0f;
    InvokeNative("GET_MOUSE_POSITION", &x, &y);
    EXPECT_EQ(x, host.input.cursorX);
    EXPECT_EQ(y, host.input.cursorY);

    expectViolations = true;
    // Four floats and three ints make seven words, one short of the eight required, so nothing may
    // reach the draw list.
    InvokeNative("DRAW_RECT", 0.5f, 0.5f, 0.1f, 0.1f, int32_t{0}, int32_t{0}, int32_t{0});
    EXPECT_TRUE(world.drawList.empty());
    EXPECT_THAT(host.natives.violations, testing::ElementsAre("DRAW_RECT: takes 8 words, got 7"));

    host.natives.Remove("GET_MOUSE_WHEEL");
    // A value the host would not produce by accident here: it is still -3 afterwards only if
    // calling a removed native leaves the out slot alone.
    int32_t wheel = -3;
    InvokeNative("GET_MOUSE_WHEEL", &wheel);
    EXPECT_EQ(wheel, -3);
    EXPECT_TRUE(host.natives.calls.empty());

    // Recording takes effect from the next call. The list then holds that one call, with one write
    // each for x and y, and none of the calls made while it was off.
    host.natives.recording = true;
    InvokeNative("GET_MOUSE_POSITION", &x, &y);
    ASSERT_EQ(host.natives.calls.size(), 1u);
    EXPECT_THAT(host.natives.calls[0].writes, testing::SizeIs(2));
}

// Checking is for a host that records nothing: a host that records checks every call, and one
// that neither records nor checks carries every call out as it comes, a breach too.
TEST_F(NativeRegistryTest, OnlyAHostThatRecordsNothingCanLeaveTheChecksOut) {
    auto drawShortRect = [&] {
        InvokeNative("DRAW_RECT", 0.5f, 0.5f, 0.1f, 0.1f, int32_t{0}, int32_t{0}, int32_t{0});
    };
    expectViolations = true;
    // Has no effect yet, because recording is still on and that alone keeps the checks running.
    host.natives.checking = false;
    drawShortRect();  // recording
    EXPECT_TRUE(world.drawList.empty());
    EXPECT_THAT(host.natives.violations, testing::ElementsAre("DRAW_RECT: takes 8 words, got 7"));
    ASSERT_EQ(host.natives.calls.size(), 1u);
    EXPECT_THAT(host.natives.calls[0].violations, testing::SizeIs(1));

    // Now neither flag is set, so the same seven-word call is drawn. The violation and call lists
    // stay at one entry, left from the first attempt.
    host.natives.recording = false;
    drawShortRect();
    EXPECT_THAT(world.drawList, testing::SizeIs(1));
    EXPECT_THAT(host.natives.violations, testing::SizeIs(1));
    EXPECT_THAT(host.natives.calls, testing::SizeIs(1));

    float x = 0.0f, y = 0.0f;
    InvokeNative("GET_MOUSE_POSITION", &x, &y);
    EXPECT_EQ(x, host.input.cursorX);
    EXPECT_EQ(y, host.input.cursorY);
}

// The records after ClearCalls are the let-go ones, with their lists and arguments: they must
// hold only what their own calls gave, nothing left of the records before them.
TEST_F(NativeRegistryTest, RecordsAfterClearCallsHoldOnlyTheirOwnCalls) {
    // The three calls before the clear leave different remains: four arguments with long text, two
    // writes, and a violation. Each could show up in a reused record if it were not reset.
    float x = 0.0f, y = 0.0f;
    InvokeNative("DISPLAY_TEXT_WITH_LITERAL_STRING", 0.1f, 0.2f, "STRING",
                 "a longer text than fits");
    InvokeNative("GET_MOUSE_POSITION", &x, &y);
    expectViolations = true;
    InvokeNative("SET_TEXT_CENTRE", int32_t{2});  // no boolean
    // Must be a copy and not a reference, since the record at index 0 is filled again after the
    // clear.
    const host::NativeCallRecord kept = host.natives.calls[0];
    host.natives.ClearCalls();
    EXPECT_TRUE(host.natives.calls.empty());

    // Each takes the let-go record at its place, with another native's arguments and writes.
    host.input.wheel = 4;
    int32_t wheel = 0;
    InvokeNative("DISPLAY_TEXT_WITH_NUMBER", 0.3f, 0.4f, "NUMBER", int32_t{12});
    InvokeNative("GET_MOUSE_WHEEL", &wheel);
    InvokeNative("DISPLAY_HUD", true);
    // A fourth call goes one past the three earlier records, so the list also has to grow beyond
    // what was let go.
    InvokeNative("DISPLAY_RADAR", false);
    const std::vector<host::NativeCallRecord>& calls = host.natives.calls;
    ASSERT_EQ(calls.size(), 4u);
    ASSERT_EQ(calls[0].args.size(), 4u);
    EXPECT_EQ(calls[0].args[2].text, "NUMBER");
    EXPECT_EQ(calls[0].args[3].text, "");  // a number has no text
    EXPECT_EQ(calls[0].args[3].kind, host::ArgKind::Int);
    EXPECT_TRUE(calls[0].writes.empty());
    ASSERT_EQ(calls[1].args.size(), 1u);
    // The earlier record at this index held two arguments and two writes; exactly one of each may
    // remain, and the write carries the wheel value 4.
    ASSERT_EQ(calls[1].writes.size(), 1u);
    EXPECT_EQ(calls[1].writes[0].argIndex, 0);
    EXPECT_EQ(calls[1].writes[0].bits, 4u);
    EXPECT_EQ(calls[2].name, "DISPLAY_HUD");
    ASSERT_EQ(calls[2].args.size(), 1u);
    EXPECT_EQ(calls[2].args[0].kind, host::ArgKind::Bool);
    EXPECT_TRUE(calls[2].writes.empty());
    // The earlier record at this index was the refused SET_TEXT_CENTRE call, so a leftover
    // violation would show here.
    EXPECT_TRUE(calls[2].violations.empty());
    for (const host::NativeCallRecord& call : calls) {
        EXPECT_TRUE(call.handled && call.violations.empty()) << call.name;
        EXPECT_EQ(call.frame, host.natives.frame) << call.name;
    }

    // A copy made before keeps what it had.
    EXPECT_EQ(kept.name, "DISPLAY_TEXT_WITH_LITERAL_STRING");
    ASSERT_EQ(kept.args.size(), 4u);
    EXPECT_EQ(kept.args[3].text, "a longer text than fits");
}

// One breach of a contract each, in a call record built by hand.
struct Breach {
    // Becomes part of the generated test name, so it must be unique and hold only characters valid
    // in one.
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work on
    // the context alone.
    void (*spoil)(NativeCallContext& context);
    const char* violation;
};

// Word numbers count from 0 in the order `KeptCall` lays them out. 0x101 has a low byte of 1, so
// it is caught only if the whole word is tested and not just one byte. The result pointer case
// still points inside the argument words, but at the second one. Words 0 and 4 have no case of
// their own.
const Breach kBreaches[] = {
    {"BooleanOtherThan0Or1", [](NativeCallContext& c) { c.argWords[2] = 0x101; },
     "TEST_ALL_KINDS: word 2 is no boolean"},
    {"NullText", [](NativeCallContext& c) { c.argWords[3] = 0; }, "TEST_ALL_KINDS: word 3 is null"},
    {"NullOutSlot", [](NativeCallContext& c) { c.argWords[5] = 0; },
     "TEST_ALL_KINDS: word 5 is null"},
    {"NullHandleSlot", [](NativeCallContext& c) { c.argWords[6] = 0; },
     "TEST_ALL_KINDS: word 6 is null"},
    {"InfiniteFloat", [](NativeCallContext& c) { c.argWords[1] = 0x7F800000; },
     "TEST_ALL_KINDS: word 1 is not a finite float"},
    {"NotANumber", [](NativeCallContext& c) { c.argWords[1] = 0xFFC00000; },
     "TEST_ALL_KINDS: word 1 is not a finite float"},
    {"DataCount", [](NativeCallContext& c) { c.dataCount = 1; },
     "TEST_ALL_KINDS: data count is not 0"},
    {"ResultPointer", [](NativeCallContext& c) { c.resultPtr = &c.argWords[1]; },
     "TEST_ALL_KINDS: record pointers do not point at its argument words"},
    {"WordCount", [](NativeCallContext& c) { c.argCount = 8; },
     "TEST_ALL_KINDS: takes 7 words, got 8"},
};

class NativeBreachTest : public NativeRegistryTest,
                         public testing::WithParamInterface<std::tuple<Breach, bool>> {
protected:
    NativeBreachTest() {
        // Seven letters stand for seven words, in the order `KeptCall` fills them; changing one
        // means changing the other, along with the word numbers in `kBreaches`. The handler only
        // counts, so `runs` tells whether a call got past the checks.
        host.natives.Add("TEST_ALL_KINDS", "ifbsuIH", [this](host::NativeArgs&) { ++runs; });
    }
    // A call that keeps every kind: int, float, bool, text, unsigned, out slot, handle slot.
    NativeCallContext KeptCall() {
        // Value initialisation zeroes the fields not set below, among them the data count, which
        // the contract requires to be 0.
        NativeCallContext context{};
        context.resultPtr = context.argPtr = context.argWords;
        context.argCount = 7;
        // Edge values that must still pass: a negative int, a negative zero, which is finite
        // though its bits are not all zero, and an unsigned with all bits set.
        NativeWord words[] = {native_word::FromInt(-1),         native_word::FromFloat(-0.0f),
                              native_word::FromBool(true),      native_word::FromPointer("x"),
                              native_word::FromUnsigned(~0u),   native_word::FromPointer(&out),
                              native_word::FromPointer(&handle)};
        for (int i = 0; i < 7; ++i) context.argWords[i] = words[i];
        return context;
    }
    int runs = 0;
    int32_t out = 0, handle = 5;
};

TEST_P(NativeBreachTest, IsRefusedAndToldWhetherOrNotTheHostRecords) {
    const auto& [breach, recording] = GetParam();
    host.natives.recording = recording;
    // The unspoilt call runs first and must succeed. Otherwise the later refusal could come from
    // the base call and not from the breach.
    NativeCallContext kept = KeptCall();
    CallNative("TEST_ALL_KINDS", kept);
    EXPECT_EQ(runs, 1);

    expectViolations = true;
    NativeCallContext spoilt = KeptCall();
    breach.spoil(spoilt);
    CallNative("TEST_ALL_KINDS", spoilt);
    EXPECT_EQ(runs, 1);
    EXPECT_THAT(host.natives.violations, testing::ElementsAre(breach.violation));
    if (recording) {
        // The refused call is recorded too, at index 1 after the accepted one.
        ASSERT_EQ(host.natives.calls.size(), 2u);
        EXPECT_THAT(host.natives.calls[1].violations, testing::SizeIs(1));
    } else {
        EXPECT_TRUE(host.natives.calls.empty());
    }
}

// Nine breaches with recording on and off give 18 tests, named like NullTextRecorded and
// NullTextUnrecorded.
INSTANTIATE_TEST_SUITE_P(Breaches, NativeBreachTest,
                         testing::Combine(testing::ValuesIn(kBreaches), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "Recorded" : "Unrecorded");
                         });

// Names whose hashes start their search in the same place of the host's table.
std::pair<std::string, std::string> NamesSharingASlot() {
    // A low byte has 256 values, so the loop ends by the 257th name at the latest. `emplace` keeps
    // the existing entry on a clash, so `at` still holds the earlier name and the two returned
    // names differ.
    std::map<uint32_t, std::string> byLowByte;
    for (int i = 0;; ++i) {
        std::string name = "TEST_SLOT_" + std::to_string(i);
        auto [at, fresh] = byLowByte.emplace(host::HashString(name.c_str()) & 0xFF, name);
        if (!fresh) return {at->second, name};
    }
}

TEST_F(NativeRegistryTest, NativesWhoseHashesShareASlotStayApart) {
    auto [first, second] = NamesSharingASlot();
    host.natives.Add(first.c_str(), "", [](host::NativeArgs& args) { args.ReturnInt(1); });
    host.natives.Add(second.c_str(), "", [](host::NativeArgs& args) { args.ReturnInt(2); });
    EXPECT_EQ(Int(InvokeNative(first.c_str())), 1);
    EXPECT_EQ(Int(InvokeNative(second.c_str())), 2);

    // Taking out the first name must not cut short the search for the second, which starts in the
    // same place.
    host.natives.Remove(first.c_str());
    EXPECT_EQ(Looked(first.c_str()), nullptr);
    EXPECT_EQ(Int(InvokeNative(second.c_str())), 2);
    // Adding a name that is already present replaces its handler, so the next call returns 3 and
    // no longer 2.
    host.natives.Add(second.c_str(), "", [](host::NativeArgs& args) { args.ReturnInt(3); });
    EXPECT_EQ(Int(InvokeNative(second.c_str())), 3);
    EXPECT_EQ(host.natives.Names().back(), second);  // replaced where it stood
}

}  // namespace
