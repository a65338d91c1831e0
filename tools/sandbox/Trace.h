#pragma once
// The trace: JSON Lines, one native call a line, in the order the plug-in made them.
//
// A line: {"frame": 12, "native": "CREATE_OBJECT", "skipped": false,
//          "args": [{"hash": "0x64E8A2AB"}, {"float": 120}, ..., {"out": "int"}, {"bool": true}],
//          "wrote": [{"to": 4, "int": 7}]}
// Arguments are decoded by the kind the native's contract gives them; out-parameters show only
// their kind (addresses differ from run to run), and what the host wrote back is in "wrote", by
// argument index or "result". A skipped call (the host lacks the native) has no arguments:
// the host never saw them. Breaches of the contract add "violations".
//
// The lines are written without spaces, keys in that order, a float as the JSON library prints
// a double (EncodeFloat), a text as it escapes one. They are written straight out, character by
// character, as the play goes: a play makes tens of calls a frame, and no JSON value is built
// for any of them.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "host/NativeRegistry.h"

namespace sandbox {

// Appends the call's line, and its line end.
void AppendTraceLine(std::string& out, const host::NativeCallRecord& call);
// The call's line without its line end.
std::string TraceLine(const host::NativeCallRecord& call);

// A single-precision value as the trace writes it: the shortest decimal that reads back as the
// same float, printed as the JSON library prints the double nearest to it ("0.2", "931.0",
// "1e-45"); texts for the values JSON has no number for ("\"nan\"", "\"inf\"", "\"-inf\"").
std::string EncodeFloat(uint32_t bits);

// The calls' lines, in their order; a trace is written a piece at a time as the play goes.
void WriteTrace(std::ostream& out, std::span<const host::NativeCallRecord> calls);

}  // namespace sandbox
