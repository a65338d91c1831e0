// The trace's encoding of a native call: arguments by kind, what the host wrote back, skipped
// calls, and floats that read back as the same single-precision value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "tools/sandbox/Trace.h"

namespace {

using host::ArgKind;
using host::NativeArg;
using host::NativeCallRecord;

// Builds native call records by hand and compares the JSON the trace makes of them, mostly as
// exact text, so key order and number format count too. The small helpers pack a value into an
// argument's raw word, and EncodeCall uses the argument's kind to turn that word back into a
// readable value. EncodeFloat is tested alone on raw bits, and WriteTrace on a short list of calls
// whose order must survive.
NativeArg Word(ArgKind kind, NativeWord word) { return {kind, word, {}, 0}; }
NativeArg Int(int32_t value) { return Word(ArgKind::Int, native_word::FromInt(value)); }
NativeArg Float(float value) { return Word(ArgKind::Float, native_word::FromFloat(value)); }
NativeArg Bool(bool value) { return Word(ArgKind::Bool, native_word::FromBool(value)); }
NativeArg Text(const char* text) { return {ArgKind::Text, 0x1000, text, 0}; }
// Copies the bits instead of converting the value: Bits(10.25f) is 0x41240000, not 10. Written
// floats are recorded in this form, and EncodeFloat takes it.
uint32_t Bits(float value) { return __builtin_bit_cast(uint32_t, value); }

// A call as the host records it; out-parameters hold the caller's addresses.
NativeCallRecord CreateObject(NativeWord outAddress) {
    // In order: frame, name, whether the call ran, arguments, what the host wrote and broken
    // contracts. A write names its argument counting from 0, so 4 is the OutInt and 7 the value
    // put there.
    return {5,
            "CREATE_OBJECT",
            true,
            {Word(ArgKind::Unsigned, 0x64E8A2AB), Float(120.5f), Float(-46.0f), Float(0.2f),
             Word(ArgKind::OutInt, outAddress), Bool(true)},
            {{4, ArgKind::OutInt, 7}},
            {}};
}

TEST(TraceLine, DecodesEachArgumentByItsKind) {
    // The out argument shows only its type. The 7 written through it appears under "wrote", tied
    // to it by "to":4.
    EXPECT_EQ(sandbox::EncodeCall(CreateObject(0x7ffd1000)).dump(),
              R"({"frame":5,"native":"CREATE_OBJECT","skipped":false,)"
              R"("args":[{"hash":"0x64E8A2AB"},{"float":120.5},{"float":-46.0},{"float":0.2},)"
              R"({"out":"int"},{"bool":true}],"wrote":[{"to":4,"int":7}]})");

    NativeCallRecord text{9,    "DISPLAY_TEXT_WITH_NUMBER",
                          true, {Float(0.3f), Float(0.1f), Text("NUMBER"), Int(-1)},
                          {},   {}};
    EXPECT_EQ(sandbox::EncodeCall(text).dump(),
              R"({"frame":9,"native":"DISPLAY_TEXT_WITH_NUMBER","skipped":false,)"
              R"("args":[{"float":0.3},{"float":0.1},{"text":"NUMBER"},{"int":-1}],"wrote":[]})");
}

TEST(TraceLine, ShowsWhatTheHostWroteBackAndWhere) {
    // Index -1 stands for the call's return value, which the trace names "result" instead of
    // giving a number.
    NativeCallRecord ranked{1, "NETWORK_IS_GAME_RANKED", true, {}, {{-1, ArgKind::Bool, 1}}, {}};
    EXPECT_EQ(sandbox::EncodeCall(ranked)["wrote"].dump(), R"([{"to":"result","bool":true}])");

    NativeCallRecord index{1,        "CONVERT_INT_TO_PLAYERINDEX", true,
                           {Int(0)}, {{-1, ArgKind::Int, 3}},      {}};
    EXPECT_EQ(sandbox::EncodeCall(index)["wrote"].dump(), R"([{"to":"result","int":3}])");

    NativeCallRecord ground{7,
                            "GET_GROUND_Z_FOR_3D_COORD",
                            true,
                            {Float(10.7f), Float(-3.2f), Float(12.0f), Word(ArgKind::OutFloat, 8)},
                            {{3, ArgKind::OutFloat, Bits(10.25f)}},
                            {}};
    EXPECT_EQ(sandbox::EncodeCall(ground)["wrote"].dump(), R"([{"to":3,"float":10.25}])");

    // DELETE_OBJECT takes the address of the caller's handle slot: shown by the handle in it.
    NativeArg slot{ArgKind::InOutInt, 0x7ffd2000, {}, 42};
    // The argument keeps the handle from before the call, 42, and the write holds the 0 left in
    // the slot afterwards, so the line shows both.
    NativeCallRecord deleted{8, "DELETE_OBJECT", true, {slot}, {{0, ArgKind::OutInt, 0}}, {}};
    EXPECT_EQ(sandbox::EncodeCall(deleted).dump(),
              R"({"frame":8,"native":"DELETE_OBJECT","skipped":false,"args":[{"slot":42}],)"
              R"("wrote":[{"to":0,"int":0}]})");
}

TEST(TraceLine, NeverShowsAnAddressSoRunsCompareEqual) {
    EXPECT_EQ(sandbox::EncodeCall(CreateObject(0x7ffd1000)),
              sandbox::EncodeCall(CreateObject(0x5555a000)));
    // Only the word differs between these two records, 1 against 2. The text is the same, and for
    // a text argument that is all the trace may show.
    NativeCallRecord textAt1{
        1, "HAS_STREAMED_TXD_LOADED", true, {{ArgKind::Text, 1, "network", 0}}, {}, {}};
    NativeCallRecord textAt2 = textAt1;
    textAt2.args[0].word = 2;
    EXPECT_EQ(sandbox::EncodeCall(textAt1), sandbox::EncodeCall(textAt2));
}

TEST(TraceLine, MarksSkippedCallsAndBrokenContracts) {
    // The record's flag says that the call ran, the trace's that it was skipped, so false here
    // becomes "skipped":true.
    NativeCallRecord skipped{3, "GET_MOUSE_WHEEL", false, {}, {}, {}};
    EXPECT_EQ(sandbox::EncodeCall(skipped).dump(),
              R"({"frame":3,"native":"GET_MOUSE_WHEEL","skipped":true,"args":[],"wrote":[]})");

    NativeCallRecord broken{4,  "SET_TEXT_CENTRE",       true, {Word(ArgKind::Bool, 0x101)},
                            {}, {"word 0 is no boolean"}};
    nlohmann::ordered_json line = sandbox::EncodeCall(broken);
    EXPECT_EQ(line["violations"].dump(), R"(["word 0 is no boolean"])");
    // The key is left out when the list is empty, unlike "args" and "wrote", which appear as empty
    // arrays.
    EXPECT_FALSE(sandbox::EncodeCall(skipped).contains("violations"));
}

TEST(TraceFloats, AreTheShortestTextThatReadsBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Whole values keep a ".0" so they still read as floats, and negative zero keeps its sign.
    // JSON has no number for NaN or the infinities, so these become quoted strings.
    for (Case c : {Case{0.2f, "0.2"}, Case{0.41250005f, "0.41250005"}, Case{0.0f, "0.0"},
                   Case{-0.0f, "-0.0"}, Case{1.0f, "1.0"}, Case{931.0f, "931.0"},
                   Case{0.19634953f, "0.19634953"}, Case{1e-45f, "1e-45"},
                   Case{3.4028235e38f, "3.4028235e+38"}, Case{std::nanf(""), R"("nan")"},
                   Case{inf, R"("inf")"}, Case{-inf, R"("-inf")"}}) {
        EXPECT_EQ(sandbox::EncodeFloat(Bits(c.value)).dump(), c.text) << c.text;
    }
    // Every finite value survives the text: parse it as a double, round it to a float.
    for (float value : {0.1f, 1.0f / 3.0f, -45.25f, 10.30354f, 1.17549435e-38f, 16777217.0f,
                        std::nextafter(0.975f, 0.0f), 4.4f * std::cos(2.0f)}) {
        // The text stands for the float actually stored: 16777217 does not fit in single
        // precision, so that literal is already 16777216 before it is encoded. Only finite values
        // belong in this list, as stod throws on the quoted ones.
        std::string text = sandbox::EncodeFloat(Bits(value)).dump();
        // Comparing bits is stricter than comparing values, since 0.0 and -0.0 are equal as floats
        // but differ in their sign bit.
        EXPECT_EQ(Bits(static_cast<float>(std::stod(text))), Bits(value)) << text;
    }
}

TEST(TraceFile, IsOneParsableLinePerCallInOrder) {
    // The skipped call in the list must get its own line like the calls that ran.
    std::vector<NativeCallRecord> calls = {
        {1, "NETWORK_IS_GAME_RANKED", true, {}, {{-1, ArgKind::Bool, 0}}, {}},
        CreateObject(0x1000),
        {2, "GET_MOUSE_WHEEL", false, {}, {}, {}},
    };
    std::ostringstream out;
    sandbox::WriteTrace(out, calls);
    std::istringstream in(out.str());
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        // parse throws on a line that is not one complete JSON value, so a record spread over two
        // lines would fail the test here.
        names.push_back(nlohmann::json::parse(line)["native"]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"NETWORK_IS_GAME_RANKED", "CREATE_OBJECT",
                                               "GET_MOUSE_WHEEL"}));
    // Needs its own check because getline returns the last line whether or not a newline ends it.
    EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
