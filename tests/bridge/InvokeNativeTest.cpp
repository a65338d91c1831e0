/*
 * Checks how InvokeNative packs its arguments into words, hands them to a native found by name and
 * gives back the first word as the result. The constructor registers small fake natives on the
 * host, each with a signature string of one letter per word; their handlers copy what arrives into
 * seen, write through out slots or return a value. The tests then compare what the handler saw,
 * what came back and what the host noted in calls and violations. A test that needs a native to be
 * missing removes it first or uses a name that was not added.
 */
#include <gtest/gtest.h>

#include "bridge/Commands.h"
#include "bridge/InvokeNative.h"
#include "tests/bridge/BridgeFixture.h"

namespace {

class InvokeNativeTest : public BridgeFixture {
protected:
    InvokeNativeTest() {
        host.natives.Add("TEST_KINDS", "ifbbsIF", [this](host::NativeArgs& args) {
            seen.integer = args.Int(0);
            seen.real = args.Float(1);
            seen.yes = args.Bool(2);
            seen.no = args.Bool(3);
            seen.text = args.Text(4);
            args.WriteInt(5, 41);
            args.WriteFloat(6, 2.5f);
        });
        host.natives.Add("TEST_DOUBLE", "i",
                         [](host::NativeArgs& args) { args.ReturnInt(args.Int(0) * 2); });
        host.natives.Add("TEST_FALSE", "i", [](host::NativeArgs& args) { args.ReturnBool(false); });
        host.natives.Add("TEST_NOTHING", "", [](host::NativeArgs& args) { args.ReturnInt(9); });
        host.natives.Add("TEST_OUT", "I", [](host::NativeArgs& args) { args.WriteInt(0, 5); });
    }
    // The field no starts out true, so a false that arrives can be told from a handler that never
    // ran.
    struct {
        int32_t integer = 0;
        float real = 0;
        bool yes = false, no = true;
        std::string text;
    } seen;
};

TEST_F(InvokeNativeTest, EncodesEachKindInOneWord) {
    int32_t outInt = 0;
    float outFloat = 0.0f;
    InvokeNative("TEST_KINDS", int32_t{-7}, 0.25f, true, false, "network", &outInt, &outFloat);
    EXPECT_EQ(seen.integer, -7);
    EXPECT_EQ(seen.real, 0.25f);
    EXPECT_TRUE(seen.yes);
    EXPECT_FALSE(seen.no);
    EXPECT_EQ(seen.text, "network");
    EXPECT_EQ(outInt, 41);
    EXPECT_EQ(outFloat, 2.5f);

    // The host's contract check sees booleans as exactly 0 or 1 and the record well formed.
    const host::NativeCallRecord& call = host.natives.calls.back();
    EXPECT_EQ(call.args[2].word, 1u);
    EXPECT_EQ(call.args[3].word, 0u);
    EXPECT_TRUE(host.natives.violations.empty());
}

TEST_F(InvokeNativeTest, ResultReplacesTheFirstWord) {
    EXPECT_EQ(native_word::ToInt(InvokeNative("TEST_DOUBLE", int32_t{21})), 42);
    // Without arguments there is still a first word for the result to land in.
    EXPECT_EQ(native_word::ToInt(InvokeNative("TEST_NOTHING")), 9);
}

TEST_F(InvokeNativeTest, BooleanResultIsTheLowestByteOnly) {
    // The host clears only the low byte; the handle's upper bytes stay in the word.
    NativeWord word = InvokeNative("TEST_FALSE", int32_t{0x1200});
    // 0x1200 with its low byte written as 0 is still 0x1200, so a test of the whole word would
    // read as true.
    EXPECT_NE(word, 0u);
    EXPECT_FALSE(native_word::ToBool(word));
}

TEST_F(InvokeNativeTest, MissingNativeIsSkippedAndLeavesOutSlotsAlone) {
    host.natives.Remove("TEST_OUT");
    host.natives.Remove("TEST_NOTHING");
    host.natives.Remove("TEST_DOUBLE");
    int32_t slot = -3;
    InvokeNative("TEST_OUT", &slot);
    EXPECT_EQ(slot, -3);
    EXPECT_EQ(InvokeNative("TEST_NOTHING"), 0u);  // a skipped call without arguments gives 0
    // This 21 is the argument coming back untouched; the registered native would have given 42.
    EXPECT_EQ(native_word::ToInt(InvokeNative("TEST_DOUBLE", int32_t{21})), 21);
    EXPECT_EQ(InvokeNative("NEVER_HEARD_OF"), 0u);
    // A skipped call is recorded too, only marked as not handled.
    EXPECT_FALSE(host.natives.calls.back().handled);
}

// The editor asks HAS_STREAMED_TXD_LOADED("network") and GET_TEXTURE_FROM_STREAMED_TXD("network",
// ...): skipped, their first word is the text's address, which is no answer.
TEST_F(InvokeNativeTest, MissingNativeWhoseFirstArgumentIsAnAddressAnswersZero) {
    int32_t slot = -3;
    EXPECT_EQ(InvokeNative("NEVER_HEARD_OF", "network", "MOUSECURSOR"), 0u);
    EXPECT_FALSE(native_word::ToBool(InvokeNative("NEVER_HEARD_OF", "network")));
    // A pointer to an out slot counts as an address just as a text does, so the answer is 0 and
    // not the low bits of &slot.
    EXPECT_EQ(InvokeNative("NEVER_HEARD_OF", &slot, int32_t{5}), 0u);
    EXPECT_EQ(slot, -3);
    EXPECT_EQ(native_word::ToInt(InvokeNative("NEVER_HEARD_OF", int32_t{0x1201})), 0x1201);
}

TEST_F(InvokeNativeTest, EveryCallHashesAndLooksUpAnew) {
    for (int i = 0; i < 3; ++i) InvokeNative("TEST_DOUBLE", int32_t{i});
    // Three calls of one name cost three hashes and three lookups; remembering the handle would
    // leave the counts at 1.
    EXPECT_EQ(host.hashCalls, 3u);
    EXPECT_EQ(host.lookupCalls, 3u);
}

TEST_F(InvokeNativeTest, WrongWordCountIsACaughtBreachNotACall) {
    bool called = false;
    host.natives.Add("TEST_TWO", "ii", [&](host::NativeArgs&) { called = true; });
    InvokeNative("TEST_TWO", int32_t{1});
    EXPECT_FALSE(called);
    ASSERT_EQ(host.natives.violations.size(), 1u);
    EXPECT_EQ(host.natives.violations[0], "TEST_TWO: takes 2 words, got 1");
}

TEST_F(InvokeNativeTest, TenWordFormFillsTenWords) {
    std::vector<NativeWord> words;
    host.natives.Add("DRAW_SPRITE", "ifffffiiii", [&](host::NativeArgs& args) {
        // Int reads the raw bits of a word whatever its kind, so the floats are stored unconverted
        // and ToFloat turns them back below.
        for (int i = 0; i < 10; ++i) words.push_back(static_cast<uint32_t>(args.Int(i)));
    });
    cmd::DrawSprite(77, 0.5f, 0.25f, 0.025f, 0.025f, 0.0f);
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words[0], 77u);
    EXPECT_EQ(native_word::ToFloat(words[1]), 0.5f);
    // DrawSprite got six arguments, which fill words 0 to 5; it supplies the last four itself,
    // checked here at both ends.
    EXPECT_EQ(words[6], 255u);
    EXPECT_EQ(words[9], 255u);
    EXPECT_TRUE(host.natives.violations.empty());
}

}  // namespace
