/*
 * Turns recorded native calls into JSON, one compact object a line. WriteTrace passes each record
 * to EncodeCall, which builds its arguments with EncodeArg and the host's writes with EncodeWrite;
 * both send floats through EncodeFloat, so a value has the same text on either side. The ordered
 * JSON type keeps keys as they were inserted, so their order here is the order in the trace.
 */
#include "tools/sandbox/Trace.h"

#include <charconv>
#include <cmath>
#include <string>

#include "tools/sandbox/ScriptWords.h"

namespace sandbox {

namespace {

// Gives an object with a single key, which tells the reader how to take the value.
nlohmann::ordered_json EncodeArg(const host::NativeArg& arg) {
    using host::ArgKind;
    switch (arg.kind) {
        case ArgKind::Int: return {{"int", native_word::ToInt(arg.word)}};
        case ArgKind::Unsigned: return {{"hash", words::Hex(static_cast<uint32_t>(arg.word), 8)}};
        case ArgKind::Float: return {{"float", EncodeFloat(static_cast<uint32_t>(arg.word))}};
        case ArgKind::Bool: return {{"bool", arg.word != 0}};
        case ArgKind::Text: return {{"text", arg.text}};
        case ArgKind::OutInt: return {{"out", "int"}};
        case ArgKind::OutFloat: return {{"out", "float"}};
        case ArgKind::InOutInt: return {{"slot", arg.inValue}};
    }
    return nullptr;
}

nlohmann::ordered_json EncodeWrite(const host::NativeWrite& write) {
    using host::ArgKind;
    nlohmann::ordered_json entry;
    if (write.argIndex < 0) {
        entry["to"] = "result";
    } else {
        entry["to"] = write.argIndex;
    }
    // Every kind but OutFloat and Bool is written as a signed integer: bits 0xFFFFFFFF become -1.
    switch (write.kind) {
        case ArgKind::OutFloat: entry["float"] = EncodeFloat(write.bits); break;
        case ArgKind::Bool: entry["bool"] = write.bits != 0; break;
        default: entry["int"] = static_cast<int32_t>(write.bits); break;
    }
    return entry;
}

}  // namespace

nlohmann::ordered_json EncodeFloat(uint32_t bits) {
    float value = __builtin_bit_cast(float, bits);
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The shortest text that rounds back to this float, read as the double nearest to it:
    // the JSON writer then prints that same short text. Both conversions are the C++ library's
    // own, which both builds share; the C libraries' strtod need not round alike.
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // Widening the float directly would print its rounding error: 0.1f would come out as
    // 0.10000000149011612 instead of 0.1.
    double nearest = 0.0;
    std::from_chars(text, end, nearest);
    return nearest;
}

nlohmann::ordered_json EncodeCall(const host::NativeCallRecord& call) {
    nlohmann::ordered_json line;
    line["frame"] = call.frame;
    line["native"] = call.name;
    line["skipped"] = !call.handled;
    // Made an array explicitly, since a default JSON value is null: a call without arguments then
    // shows [].
    nlohmann::ordered_json args = nlohmann::ordered_json::array();
    for (const host::NativeArg& arg : call.args) args.push_back(EncodeArg(arg));
    line["args"] = std::move(args);
    nlohmann::ordered_json wrote = nlohmann::ordered_json::array();
    for (const host::NativeWrite& write : call.writes) wrote.push_back(EncodeWrite(write));
    line["wrote"] = std::move(wrote);
    // Unlike "args" and "wrote", this key is left out when there is nothing to list.
    if (!call.violations.empty()) line["violations"] = call.violations;
    return line;
}

void WriteTrace(std::ostream& out, std::span<const host::NativeCallRecord> calls) {
    // dump() without an indent puts no line break inside an object, which keeps one call to a
    // line.
    for (const host::NativeCallRecord& call : calls) out << EncodeCall(call).dump() << '\n';
}

}  // namespace sandbox
