#pragma once
// The trace: JSON Lines, one native call a line, in the order the plug-in made them.
//
// A line: {"frame": 12, "native": "CREATE_OBJECT", "skipped": false,
//          "args": [{"hash": "0x64E8A2AB"}, {"float": 120}, ..., {"out": "int"}, {"bool": true}],
//          "wrote": [{"to": 4, "int": 7}]}
// Arguments are decoded by the kind the native's contract gives them; out-parameters show only
// their kind (addresses differ from run to run), and what the host put there is in "wrote", by
// argument index or "result". A skipped call (the host lacks the native) has no arguments:
// the host never saw them. Breaches of the contract add "violations".
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/NativeRegistry.h"

namespace sandbox {

nlohmann::ordered_json EncodeCall(const host::NativeCallRecord& call);

// A single-precision value as the shortest decimal that reads back as the same float; texts
// for the values JSON has no number for.
nlohmann::ordered_json EncodeFloat(uint32_t bits);

// The calls' lines, in their order; a trace is written a piece at a time as the play goes.
void WriteTrace(std::ostream& out, std::span<const host::NativeCallRecord> calls);

}  // namespace sandbox
