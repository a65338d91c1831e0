#pragma once
// What LOAD makes of a save file, record by record, as `show` and `check` print it. The verdicts
// are the editor's own (editor::save::JudgeFile); this only words and lays them out.
#include <ostream>
#include <string>
#include <vector>

#include "editor/SaveFormat.h"
#include "tools/layout/SaveBytes.h"

namespace layout {

struct SaveReport {
    std::vector<editor::save::JudgedRecord> judged;  // every whole record, then a Partial entry
    size_t records = 0;                              // whole records
    size_t trailingBytes = 0;                        // after the last whole record
    int taken = 0;                                   // props LOAD builds
};

SaveReport Inspect(const Bytes& bytes);

// The box around the positions (x and y) of the records LOAD takes; zero when it takes none.
struct TakenBox {
    float low[2] = {}, high[2] = {};
};
TakenBox TakenBoxOf(const std::vector<editor::save::JudgedRecord>& judged);

// "taken", "skipped: bad model index", ...
std::string VerdictText(editor::save::Verdict verdict);

// `show`: one row per record (index, model and its hash, room, position, rotation as a quaternion
// and as the editing angles, the verdict), notes where a rotation is no unit quaternion or its
// angles are ambiguous, and the count LOAD builds.
void PrintTable(const std::string& name, const SaveReport& report, std::ostream& out);
// `check`: the records LOAD does not take, with the reason, and the count.
void PrintVerdicts(const std::string& name, const SaveReport& report, std::ostream& out);

// "1 record", "3 records".
std::string Counted(size_t count, const char* one, const char* many);

// `check`'s exit status: 0 when LOAD takes every record, 1 when it would leave some.
int CheckStatus(const SaveReport& report);

}  // namespace layout
