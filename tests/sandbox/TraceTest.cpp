// The trace's encoding of a native call: arguments by kind, what the host wrote back, skipped
// calls, and floats that read back as the same single-precision value; and each line byte for
// byte what the JSON library writes for the same call.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/sandbox/Trace.h"

namespace {

using host::ArgKind;
using host::NativeArg;
using host::NativeCallRecord;

// The braces fill kind, word, text and slot value in that order, so a record made here has an
// empty text and 0 in its slot. Arguments that need either are written out in full.
NativeArg Word(ArgKind kind, NativeWord word) { return {kind, word, {}, 0}; }
NativeArg Int(int32_t value) { return Word(ArgKind::Int, native_word::FromInt(value)); }
NativeArg Float(float value) { return Word(ArgKind::Float, native_word::FromFloat(value)); }
NativeArg Bool(bool value) { return Word(ArgKind::Bool, native_word::FromBool(value)); }
// The address 0x1000 only fills the word. The trace shows the text itself, so any other address
// would give the same line.
NativeArg Text(const char* text) { return {ArgKind::Text, 0x1000, text, 0}; }
// Writes carry a float as its raw 32 bits, so the tests need this to state what a float
// out-parameter received.
uint32_t Bits(float value) { return __builtin_bit_cast(uint32_t, value); }

// The line as the JSON library reads it back.
nlohmann::ordered_json Parsed(const NativeCallRecord& call) {
    // The parse throws on malformed JSON, which fails the calling test, so each use also checks
    // that the line is valid.
    return nlohmann::ordered_json::parse(sandbox::TraceLine(call));
}

// A call as the host records it; out-parameters hold the caller's addresses.
NativeCallRecord CreateObject(NativeWord outAddress) {
    // The fields are frame, name, whether it was handled, arguments, writes and violations. The
    // write's index 4 counts from 0 and points at the OutInt argument, whose own word is only an
    // address.
    return {5,
            "CREATE_OBJECT",
            true,
            {Word(ArgKind::Unsigned, 0x64E8A2AB), Float(120.5f), Float(-46.0f), Float(0.2f),
             Word(ArgKind::OutInt, outAddress), Bool(true)},
            {{4, ArgKind::OutInt, 7}},
            {}};
}

TEST(TraceLine, DecodesEachArgumentByItsKind) {
    // Whole floats keep a decimal part, so -46 prints as -46.0 and can't be taken for an integer.
    // The out-parameter shows only its type among the arguments; the 7 it received stands under
    // "wrote", tied to it by "to":4.
    EXPECT_EQ(sandbox::TraceLine(CreateObject(0x7ffd1000)),
              R"({"frame":5,"native":"CREATE_OBJECT","skipped":false,)"
              R"("args":[{"hash":"0x64E8A2AB"},{"float":120.5},{"float":-46.0},{"float":0.2},)"
              R"({"out":"int"},{"bool":true}],"wrote":[{"to":4,"int":7}]})");

    NativeCallRecord text{9,    "DISPLAY_TEXT_WITH_NUMBER",
                          true, {Float(0.3f), Float(0.1f), Text("NUMBER"), Int(-1)},
                          {},   {}};
    EXPECT_EQ(sandbox::TraceLine(text),
              R"({"frame":9,"native":"DISPLAY_TEXT_WITH_NUMBER","skipped":false,)"
              R"("args":[{"float":0.3},{"float":0.1},{"text":"NUMBER"},{"int":-1}],"wrote":[]})");
}

TEST(TraceLine, ShowsWhatTheHostWroteBackAndWhere) {
    // An index of -1 stands for the native's return value and prints as "result"; indexes from 0
    // up name an argument.
    NativeCallRecord ranked{1, "NETWORK_IS_GAME_RANKED", true, {}, {{-1, ArgKind::Bool, 1}}, {}};
    EXPECT_EQ(Parsed(ranked)["wrote"].dump(), R"([{"to":"result","bool":true}])");

    NativeCallRecord index{1,        "CONVERT_INT_TO_PLAYERINDEX", true,
                           {Int(0)}, {{-1, ArgKind::Int, 3}},      {}};
    EXPECT_EQ(Parsed(index)["wrote"].dump(), R"([{"to":"result","int":3}])");

    NativeCallRecord ground{7,
                            "GET_GROUND_Z_FOR_3D_COORD",
                            true,
                            {Float(10.7f), Float(-3.2f), Float(12.0f), Word(ArgKind::OutFloat, 8)},
                            {{3, ArgKind::OutFloat, Bits(10.25f)}},
                            {}};
    EXPECT_EQ(Parsed(ground)["wrote"].dump(), R"([{"to":3,"float":10.25}])");

    // DELETE_OBJECT takes the address of the caller's handle slot: shown by the handle in it.
    NativeArg slot{ArgKind::InOutInt, 0x7ffd2000, {}, 42};
    // The line holds the handle twice: 42, saved in the argument before the call, and the 0
    // written back over it. The write is an OutInt although the argument is an InOutInt, and
    // prints as a plain int.
    NativeCallRecord deleted{8, "DELETE_OBJECT", true, {slot}, {{0, ArgKind::OutInt, 0}}, {}};
    EXPECT_EQ(sandbox::TraceLine(deleted),
              R"({"frame":8,"native":"DELETE_OBJECT","skipped":false,"args":[{"slot":42}],)"
              R"("wrote":[{"to":0,"int":0}]})");
}

TEST(TraceLine, NeverShowsAnAddressSoRunsCompareEqual) {
    // Stack and heap addresses change from run to run. If one got into a line, two traces of the
    // same play would differ without any change in behaviour.
    EXPECT_EQ(sandbox::TraceLine(CreateObject(0x7ffd1000)),
              sandbox::TraceLine(CreateObject(0x5555a000)));
    NativeCallRecord textAt1{
        1, "HAS_STREAMED_TXD_LOADED", true, {{ArgKind::Text, 1, "network", 0}}, {}, {}};
    NativeCallRecord textAt2 = textAt1;
    textAt2.args[0].word = 2;
    EXPECT_EQ(sandbox::TraceLine(textAt1), sandbox::TraceLine(textAt2));
}

TEST(TraceLine, MarksSkippedCallsAndBrokenContracts) {
    NativeCallRecord skipped{3, "GET_MOUSE_WHEEL", false, {}, {}, {}};
    EXPECT_EQ(sandbox::TraceLine(skipped),
              R"({"frame":3,"native":"GET_MOUSE_WHEEL","skipped":true,"args":[],"wrote":[]})");

    // The record brings its violation text with it; this checks that the trace passes it on word
    // for word.
    NativeCallRecord broken{4,  "SET_TEXT_CENTRE",       true, {Word(ArgKind::Bool, 0x101)},
                            {}, {"word 0 is no boolean"}};
    EXPECT_EQ(Parsed(broken)["violations"].dump(), R"(["word 0 is no boolean"])");
    // A call without violations has no such key at all, unlike "args" and "wrote", which stay as
    // empty arrays.
    EXPECT_FALSE(Parsed(skipped).contains("violations"));
}

TEST(TraceFloats, AreTheShortestTextThatReadsBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // JSON has no number for NaN or the infinities, so those expected texts include the quotes of
    // a JSON string. Negative zero keeps its sign, and 1e-45 is the smallest subnormal float.
    for (Case c : {Case{0.2f, "0.2"}, Case{0.41250005f, "0.41250005"}, Case{0.0f, "0.0"},
                   Case{-0.0f, "-0.0"}, Case{1.0f, "1.0"}, Case{931.0f, "931.0"},
                   Case{0.19634953f, "0.19634953"}, Case{1e-45f, "1e-45"},
                   Case{3.4028235e38f, "3.4028235e+38"}, Case{std::nanf(""), R"("nan")"},
                   Case{inf, R"("inf")"}, Case{-inf, R"("-inf")"}}) {
        EXPECT_EQ(sandbox::EncodeFloat(Bits(c.value)), c.text) << c.text;
    }
    // Every finite value survives the text: parse it as a double, round it to a float.
    for (float value : {0.1f, 1.0f / 3.0f, -45.25f, 10.30354f, 1.17549435e-38f, 16777217.0f,
                        std::nextafter(0.975f, 0.0f), 4.4f * std::cos(2.0f)}) {
        std::string text = sandbox::EncodeFloat(Bits(value));
        // Comparing bits asks for the very same float, where a near match would pass a tolerance
        // check. 16777217 has no float of its own, so the literal is already 16777216 before it is
        // encoded.
        EXPECT_EQ(Bits(static_cast<float>(std::stod(text))), Bits(value)) << text;
    }
}

// The line as the JSON library builds and prints it, which is how the trace was written before
// it was written straight out; texts that are no UTF-8 as the library replaces them.
nlohmann::ordered_json LibraryFloat(uint32_t bits) {
    float value = __builtin_bit_cast(float, bits);
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    // Without a format or precision, to_chars gives the shortest digits that identify the float.
    // It writes no terminating zero, so the parse below has to stop at the returned end.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    double nearest = 0.0;
    // The digits are read as a double because the library prints doubles. Widening 0.2f directly
    // would print 0.20000000298023224, while the double nearest to "0.2" prints as 0.2.
    std::from_chars(text, end, nearest);
    return nearest;
}

// The doubled braces make an object with one key, since the library reads a list of pairs that
// start with a string as an object.
nlohmann::ordered_json LibraryArg(const NativeArg& arg) {
    switch (arg.kind) {
        case ArgKind::Int: return {{"int", native_word::ToInt(arg.word)}};
        case ArgKind::Unsigned: {
            char hash[16];
            // Eight digits with leading zeros, so 0x2A17 becomes 0x00002A17. With the prefix and
            // the terminator that takes 11 of the 16 bytes.
            std::snprintf(hash, sizeof hash, "0x%08X", static_cast<uint32_t>(arg.word));
            return {{"hash", hash}};
        }
        case ArgKind::Float: return {{"float", LibraryFloat(static_cast<uint32_t>(arg.word))}};
        case ArgKind::Bool: return {{"bool", arg.word != 0}};
        case ArgKind::Text: return {{"text", arg.text}};
        case ArgKind::OutInt: return {{"out", "int"}};
        case ArgKind::OutFloat: return {{"out", "float"}};
        case ArgKind::InOutInt: return {{"slot", arg.inValue}};
    }
    // Reached only by a value outside the enum, such as the '?' kind in the ODD call below; the
    // argument then prints as null.
    return nullptr;
}

std::string LibraryLine(const NativeCallRecord& call) {
    // The ordered type keeps keys as they were inserted, so the order of these assignments is the
    // order in the text. Moving one would break the byte-for-byte comparison.
    nlohmann::ordered_json line;
    line["frame"] = call.frame;
    line["native"] = call.name;
    line["skipped"] = !call.handled;
    // Set explicitly because an untouched value is null: a call without arguments would otherwise
    // print null instead of [].
    line["args"] = nlohmann::ordered_json::array();
    for (const NativeArg& arg : call.args) line["args"].push_back(LibraryArg(arg));
    line["wrote"] = nlohmann::ordered_json::array();
    for (const host::NativeWrite& write : call.writes) {
        nlohmann::ordered_json entry;
        if (write.argIndex < 0) {
            entry["to"] = "result";
        } else {
            entry["to"] = write.argIndex;
        }
        switch (write.kind) {
            case ArgKind::OutFloat: entry["float"] = LibraryFloat(write.bits); break;
            case ArgKind::Bool: entry["bool"] = write.bits != 0; break;
            // The bits are read as signed, so 0x80000000 prints as -2147483648.
            default: entry["int"] = static_cast<int32_t>(write.bits); break;
        }
        line["wrote"].push_back(entry);
    }
    if (!call.violations.empty()) line["violations"] = call.violations;
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TEST(TraceLine, IsWhatTheJsonLibraryWritesForTheSameCall) {
    std::string controls;
    // Starts at 1 because the text is passed on as a C string, which a zero byte would end at
    // once.
    for (char c = 1; c < 0x20; ++c) controls += c;
    const char* texts[] = {"",
                           "STRING",
                           "a \"quoted\" text",
                           "back\\slash and /slash",
                           "\x7f and ~",
                           "caf\xc3\xa9, \xe2\x82\xac, \xf0\x9f\x99\x82",
                           "no UTF-8: \xff \xc3 \xe2\x82 end",
                           controls.c_str()};
    for (const char* text : texts) {
        // The text goes in both as an argument and as a violation, so the escaping of both places
        // is compared.
        NativeCallRecord call{2,    "DISPLAY_TEXT_WITH_LITERAL_STRING",
                              true, {Float(0.5f), Float(0.25f), Text("STRING"), Text(text)},
                              {},   {text}};
        EXPECT_EQ(sandbox::TraceLine(call), LibraryLine(call)) << text;
    }
    // The edges of each field: the largest frame number, a kind outside the enum, the lowest and
    // highest 32-bit integers, and a write to index 15 where the call has only three arguments.
    NativeCallRecord odd{
        std::numeric_limits<uint64_t>::max(),
        "ODD",
        true,
        {Word(static_cast<ArgKind>('?'), 3), Int(INT32_MIN), {ArgKind::InOutInt, 8, {}, INT32_MAX}},
        {{-1, ArgKind::Int, 0x80000000u}, {15, ArgKind::OutInt, 1}},
        {}};
    EXPECT_EQ(sandbox::TraceLine(odd), LibraryLine(odd));
}

// Calls of every kind of argument and write-back, with words drawn at random: any bit pattern as
// a float (NaNs, infinities, subnormals, both zeros among them), any value as an integer.
TEST(TraceLine, IsWhatTheJsonLibraryWritesForRandomCalls) {
    // The fixed seed makes a failing call come up again at the same step when the test is rerun.
    std::mt19937 random(20240612);
    const ArgKind kinds[] = {ArgKind::Int,      ArgKind::Unsigned, ArgKind::Float,
                             ArgKind::Bool,     ArgKind::Text,     ArgKind::OutInt,
                             ArgKind::OutFloat, ArgKind::InOutInt};
    const ArgKind writeKinds[] = {ArgKind::OutInt, ArgKind::OutFloat, ArgKind::Int, ArgKind::Bool};
    // The short floats run from -1250 to 1250 in steps of 0.125, all exact in binary. The other
    // three draws in four take any 32 bits.
    auto word = [&] {
        // Now and then a float of few digits, as most of a play's are.
        return random() % 4 == 0 ? Bits(static_cast<float>(random() % 20001) / 8.0f - 1250.0f)
                                 : static_cast<uint32_t>(random());
    };
    for (int i = 0; i < 20000; ++i) {
        NativeCallRecord call{random(), "NATIVE", random() % 8 != 0, {}, {}, {}};
        for (uint32_t n = random() % 11; n > 0; --n) {
            NativeArg arg = Word(kinds[random() % 8], word());
            // Set for every kind, though only InOutInt prints it, so a slot value that leaked into
            // another kind would show as a difference.
            arg.inValue = static_cast<int32_t>(random());
            if (arg.kind == ArgKind::Text)
                arg.text = std::string(random() % 12, 'a' + random() % 26);
            call.args.push_back(arg);
        }
        for (uint32_t n = random() % 4; n > 0; --n) {
            // The index runs from -1 to 10 without regard to how many arguments were drawn, so a
            // line has to print it without looking the argument up. The cast comes before the
            // subtraction because the draw is unsigned and would wrap instead of reaching -1.
            call.writes.push_back(
                {static_cast<int>(random() % 12) - 1, writeKinds[random() % 4], word()});
        }
        if (random() % 16 == 0) call.violations = {"word 1 is null", "takes 2 words, got 3"};
        // ASSERT stops at the first difference, so one mistake doesn't print thousands of
        // failures.
        ASSERT_EQ(sandbox::TraceLine(call), LibraryLine(call));
    }
}

TEST(TraceFile, IsOneParsableLinePerCallInOrder) {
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
        // An empty or broken line makes the parse throw, so this also proves that no blank line
        // stands between the calls.
        names.push_back(nlohmann::json::parse(line)["native"]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"NETWORK_IS_GAME_RANKED", "CREATE_OBJECT",
                                               "GET_MOUSE_WHEEL"}));
    // Checked apart because getline returns a last line with or without its newline, so the loop
    // above would not notice a missing one.
    EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
