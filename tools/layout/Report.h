#pragma once
// What LOAD makes of a save, record by record, as `show` and `check` print it while they read
// it. The verdicts are the editor's own (editor::save::Judge); this only words and lays them out.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/SaveFormat.h"
#include "tools/layout/Compare.h"
#include "tools/layout/Input.h"

namespace layout {

// How many entries of a save come to each end.
struct SaveTally {
    uint64_t records = 0;      // whole records
    size_t trailingBytes = 0;  // after the last whole record
    int taken = 0;             // props LOAD builds
    uint64_t badModel = 0, nonFinite = 0, pastLimit = 0;

    // Every whole record and the partial one at the end, if any.
    uint64_t entries() const { return records + (trailingBytes > 0); }
};

// Reads `save` on, handing each whole record with LOAD's verdict on it to `visit` in file order,
// and then a Partial entry when bytes follow the last whole record; `visit` returns false to
// stop there. False when the file could not be read as far as it was long.
using VisitEntry = std::function<bool(uint64_t index, const editor::save::JudgedRecord& entry)>;
bool Scan(SaveReader& save, SaveTally& tally, const VisitEntry& visit);

// What LOAD builds of `save`, in file order, read only as far as LOAD reads it; false when the
// save could not be read that far.
bool ReadProps(SaveReader& save, std::vector<Prop>& props);

// The records LOAD takes, in file order; reading stops at the last one it can take.
bool TakenRecords(SaveReader& save, SaveTally& tally, Records& taken);

// "taken", "skipped: bad model index", ...
std::string VerdictText(editor::save::Verdict verdict);

// `show`: one row per entry (index, model and its hash, room, position, rotation as a quaternion
// and as the editing angles, the verdict), notes where a rotation is no unit quaternion or its
// angles are ambiguous, and the count LOAD builds. Printed as it is read; false when the file
// could not be read to its end.
bool PrintTable(const std::string& name, SaveReader& save, SaveTally& tally, std::ostream& out);
// `check`: the entries LOAD does not build, with the reason (the records past the 100th prop,
// which are all that follow it, in one line), and the count.
bool PrintVerdicts(const std::string& name, SaveReader& save, SaveTally& tally, std::ostream& out);

// "10, -4, 3.25": numbers of a position or a quaternion as `show` writes them.
std::string Joined(const float* values, int count);
// "45", "-12.5": an angle given in radians, in degrees to two places as `show` writes it.
std::string Degrees(double radians);

// A room key as every command shows it: the signed 32-bit number the record holds, "-12", as
// the JSON form and the sandbox's account have it.
std::string RoomText(int32_t key);

// "1 record", "3 records".
std::string Counted(uint64_t count, const char* one, const char* many);

// `check`'s exit status: 0 when LOAD takes every entry, 1 when it would leave some.
int CheckStatus(const SaveTally& tally);

}  // namespace layout
