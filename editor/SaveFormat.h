#pragma once
// "ObjectSave.bin": one 36-byte record per prop, no header, nine little-endian 32-bit words each
// (model index, room key, position x, y, z, rotation x, y, z, w). And the one rule for which
// records LOAD turns into props, shared by the editor's LOAD and every tool that reads the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/ObjectTable.h"

namespace editor::save {

inline constexpr const char* kFileName = "ObjectSave.bin";
inline constexpr size_t kRecordBytes = 36;
static_assert(kRecordBytes == sizeof(PlacementRecord));

// Writes the record's 36 bytes at `out`.
void EncodeRecord(const PlacementRecord& record, uint8_t* out);
// Reads a record from the 36 bytes at `bytes`.
PlacementRecord DecodeRecord(const uint8_t* bytes);

// What LOAD does with a record of the file, in file order.
enum class Verdict {
    Taken,      // becomes a prop and the next row of the table
    BadModel,   // its model index names no catalogue entry: skipped
    NonFinite,  // a position or rotation value is not a finite number: skipped
    PastLimit,  // the table already holds kTableRows props: LOAD stops before it
    Partial,    // fewer than 36 bytes are left at the end of the file: never read
};

// The verdict on a whole record when `taken` records before it became props. LOAD takes the
// first kTableRows usable records and skips the unusable ones wherever they stand.
Verdict Judge(const PlacementRecord& record, int taken);

// A file's records as LOAD sees them: every whole record with its verdict, then one Partial
// entry when bytes are left over.
struct JudgedRecord {
    PlacementRecord record;  // zero for the Partial entry
    Verdict verdict;
};
std::vector<JudgedRecord> JudgeFile(const uint8_t* bytes, size_t size);

// How many props LOAD builds from these verdicts.
int TakenCount(const std::vector<JudgedRecord>& judged);

}  // namespace editor::save
